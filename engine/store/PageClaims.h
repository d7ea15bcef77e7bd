// The claims of a task's pages on a server, shared by every process that gathers the task: a
// page is claimed by one worker for a lease, renewed with each stored batch, and marked done.
#pragma once

#include "DbConnection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarvik {

// A page claimed: its address (engine text) and the records already stored from it.
struct ClaimedPage {
    std::string url;
    std::int64_t visited = 0;
};

class PageClaims final {
public:
    // The task's lock on the server, held by the connection's session until Unlock or until the
    // connection ends (a process that dies releases it); Lock waits for it.
    static void Lock(DbConnection& task, const std::string& taskId);
    static void Unlock(DbConnection& task, const std::string& taskId);
    // Adds the claim columns to the task's `urls` (owner, lease end, done) and the seeding mark's
    // table, when missing, sent without waiting (DbConnection::Send). Files never get them.
    static void EnsureColumns(DbConnection& task);
    // Whether a seeding completed; Seeded marks it, Unseed empties `urls` of a seeding that died.
    static bool Seeded(DbConnection& task);
    static void MarkSeeded(DbConnection& task);
    static void Unseed(DbConnection& task);

    // leaseSeconds: how long a claim holds without being renewed.
    PageClaims(DbConnection& task, std::int32_t leaseSeconds)
        : m_task(task), m_leaseSeconds(leaseSeconds) {}

    // Claims one page not done whose claim is free or ran out, skipping rows other sessions
    // hold locked; nothing when none is left.
    std::optional<ClaimedPage> Claim(const std::string& owner);
    // The same claim sent with the caller's transaction (DbConnection::SendQuery): taken gets
    // the page once the transaction committed, and is not called when none was left or the
    // transaction failed.
    void ClaimWith(const std::string& owner, std::function<void(ClaimedPage)> taken);
    // Inside the caller's transaction: renews owner's claim of url, and marks the page done
    // when done. Sent without waiting (DbConnection::Send): when the claim is no longer
    // owner's, the transaction fails at its commit, and Holds tells that cause from others.
    void Renew(const std::string& owner, const std::string& urlGbk, bool done);
    // Whether owner holds the claim of url (not done).
    bool Holds(const std::string& owner, const std::string& urlGbk);
    // Gives up every claim of pages not done whose owner begins with ownerPrefix.
    void Release(const std::string& ownerPrefix);

private:
    // The claim's statement and its values.
    std::string ClaimStatement() const;
    std::vector<DbValue> ClaimValues(const std::string& owner) const;

    DbConnection& m_task;
    std::int32_t m_leaseSeconds;
};

} // namespace tarvik
