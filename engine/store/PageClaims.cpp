// The claim statements on a server's page list: FOR UPDATE SKIP LOCKED picks a page no other
// session is claiming, and every renewal names its owner, so a lost claim stores nothing.
#include "PageClaims.h"

#include "DbValue.h"
#include "SqlDialect.h"

namespace tarvik {
namespace {

// The first key of the server's session locks of tasks; the second is the task's id.
constexpr const char* TaskLockKey = "730562";
// The server's clock in seconds, read anew by each statement.
constexpr const char* ServerClock = "date_part('epoch', clock_timestamp())";

std::string LockCall(const char* function, const std::string& taskId) {
    return std::string("SELECT ") + function + "(" + TaskLockKey + ", " +
           SqlDialect::IdText(taskId) + ")";
}

} // namespace

void PageClaims::Lock(DbConnection& task, const std::string& taskId) {
    task.Execute(LockCall("pg_advisory_lock", taskId));
}

void PageClaims::Unlock(DbConnection& task, const std::string& taskId) {
    task.Execute(LockCall("pg_advisory_unlock", taskId));
}

void PageClaims::EnsureColumns(DbConnection& task) {
    // Answered with the caller's next statement that reads.
    task.Send("ALTER TABLE urls ADD COLUMN IF NOT EXISTS owner TEXT, "
              "ADD COLUMN IF NOT EXISTS lease_until DOUBLE PRECISION, "
              "ADD COLUMN IF NOT EXISTS done INTEGER DEFAULT 0");
    task.Send("CREATE TABLE IF NOT EXISTS seeded (at TEXT)");
}

bool PageClaims::Seeded(DbConnection& task) {
    return task.HasRow("SELECT at FROM seeded", {});
}

void PageClaims::MarkSeeded(DbConnection& task) {
    task.Execute(std::string("INSERT INTO seeded (at) VALUES (") + ServerClock + "::text)");
}

void PageClaims::Unseed(DbConnection& task) {
    task.Execute("DELETE FROM urls");
}

std::string PageClaims::ClaimStatement() const {
    return std::string("UPDATE urls SET owner = ?, lease_until = ") + ServerClock +
           " + ? WHERE ctid = (SELECT ctid FROM urls WHERE done = 0 AND "
           "(owner IS NULL OR lease_until < " +
           ServerClock + ") LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING url, vCount";
}

std::vector<DbValue> PageClaims::ClaimValues(const std::string& owner) const {
    return {DbValue(owner), DbValue(static_cast<std::int64_t>(m_leaseSeconds))};
}

std::optional<ClaimedPage> PageClaims::Claim(const std::string& owner) {
    std::optional<ClaimedPage> page;
    m_task.ReadRows(ClaimStatement(), ClaimValues(owner), [&page](const std::vector<DbValue>& row) {
        page = ClaimedPage{row[0].AsGbk(), row[1].AsInt()};
        return false;
    });
    return page;
}

void PageClaims::ClaimWith(const std::string& owner, std::function<void(ClaimedPage)> taken) {
    m_task.SendQuery(ClaimStatement(), ClaimValues(owner),
                     [taken = std::move(taken)](const std::vector<DbValue>& row) {
                         taken(ClaimedPage{row[0].AsGbk(), row[1].AsInt()});
                         return false;
                     });
}

void PageClaims::Renew(const std::string& owner, const std::string& urlGbk, bool done) {
    // One statement: the update holds the page's row until the commit, and no row of owner's
    // (the claim went to another worker) divides by zero, which aborts the transaction with
    // everything sent in it.
    m_task.Send(std::string("WITH renewed AS (UPDATE urls SET lease_until = ") + ServerClock +
                    " + ?, done = ? WHERE url = ? AND owner = ? AND done = 0 RETURNING 1) "
                    "SELECT 1 / count(*) FROM renewed",
                {DbValue(static_cast<std::int64_t>(m_leaseSeconds)),
                 DbValue(static_cast<std::int64_t>(done ? 1 : 0)), DbValue::FromGbk(urlGbk),
                 DbValue(owner)});
}

bool PageClaims::Holds(const std::string& owner, const std::string& urlGbk) {
    return m_task.HasRow("SELECT 1 FROM urls WHERE url = ? AND owner = ? AND done = 0",
                         {DbValue::FromGbk(urlGbk), DbValue(owner)});
}

void PageClaims::Release(const std::string& ownerPrefix) {
    m_task.Execute("UPDATE urls SET owner = NULL, lease_until = NULL WHERE done = 0 AND "
                   "left(owner, ?) = ?",
                   {DbValue(static_cast<std::int64_t>(ownerPrefix.size())), DbValue(ownerPrefix)});
}

} // namespace tarvik
