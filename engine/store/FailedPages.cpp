// The statements of the failed-page ledger.
#include "FailedPages.h"

#include "ConnectionText.h"
#include "DbConnection.h"
#include "DbFile.h"
#include "DbTransaction.h"
#include "ResultDatabase.h"

#include <algorithm>
#include <strings.h>

namespace tarvik {
namespace {

// Table names are compared without regard to letter case. Callers check this before any statement
// that would fail on a database made before the ledger.
bool HasLedger(DbConnection& connection) {
    const std::vector<std::string> tables = connection.TableNames();
    return std::any_of(tables.begin(), tables.end(), [](const std::string& name) {
        return strcasecmp(name.c_str(), FailedPages::Table) == 0;
    });
}

} // namespace

std::vector<FailedPage> FailedPages::Read(DbConnection& connection, std::size_t limit) {
    std::vector<FailedPage> pages;
    if (!HasLedger(connection)) {
        return pages;
    }
    // NoLimit is the largest size_t, so it leaves out the limit clause instead of printing that
    // number. Ordering by the autoincrement id gives the order in which pages were first recorded.
    const auto query = connection.OpenQuery(
        limit == NoLimit ? std::string("select * from failed order by id")
                         : "select * from failed order by id limit " + std::to_string(limit));
    for (; !query->Eof(); query->Next()) {
        FailedPage page;
        page.row = query->Int("id");
        // url and listUrl go back to the engine's code page; reason and lastTime stay UTF-8.
        page.url = query->Gbk("url");
        page.reason = query->Text("reason");
        page.tries = query->Int("tries");
        page.lastTime = query->Text("lastTime");
        page.listUrl = query->Gbk("listUrl");
        page.recordNo = query->Int("recordNo");
        page.recordId = query->Int("recordId");
        pages.push_back(std::move(page));
    }
    return pages;
}

void FailedPages::Record(DbConnection& connection, const FailedPage& page) {
    // The table creation, the update and any insert form one transaction, so a failure leaves
    // neither a new table nor a changed row behind.
    DbTransaction transaction(connection);
    connection.Execute(CreationStatement);
    const std::vector<DbValue> key = {DbValue::FromGbk(page.url), DbValue::FromGbk(page.listUrl),
                                      DbValue(page.recordNo)};
    std::vector<DbValue> update = {DbValue(page.tries), DbValue(page.reason),
                                   DbValue(page.lastTime), DbValue(page.recordId)};
    // The parameters are the four new values followed by the three key values, in the order of the
    // ? marks in the statement.
    update.insert(update.end(), key.begin(), key.end());
    // tries is added to the stored count: a page stored with 3 tries and then recorded with 2 more
    // holds 5.
    const std::int64_t changed = connection.Execute(
        "Update failed set tries = tries + ?, reason = ?, lastTime = ?, recordId = ? "
        "where url = ? and listUrl = ? and recordNo = ?",
        update);
    // No row matched the key, so the page is new. The key values already converted from GBK are
    // reused for the insert.
    if (changed == 0) {
        connection.Insert("failed", {{"url", key[0]},
                                     {"reason", DbValue(page.reason)},
                                     {"tries", DbValue(page.tries)},
                                     {"lastTime", DbValue(page.lastTime)},
                                     {"listUrl", key[1]},
                                     {"recordNo", DbValue(page.recordNo)},
                                     {"recordId", DbValue(page.recordId)}});
    }
    transaction.Commit();
}

void FailedPages::Forget(DbConnection& connection, std::int64_t row) {
    // Rows passed here come from Read, whose row field holds this id.
    connection.Execute("Delete From failed where id = ?", {DbValue(row)});
}

void FailedPages::ForgetListPage(DbConnection& connection, const std::string& urlGbk) {
    // Guarded so that a database without the ledger gets no delete at all. listUrl = '' limits it
    // to pages of the task's page list, so a linked page with the same url stays.
    if (HasLedger(connection)) {
        connection.Execute("Delete From failed where url = ? and listUrl = ''",
                           {DbValue::FromGbk(urlGbk)});
    }
}

std::vector<FailedPage> FailedPages::ReadTask(const std::string& appPath, const std::string& taskId,
                                              const std::string& databaseUrl, std::size_t limit) {
    // Without a server URL the ledger lives in the local file. A task whose file does not exist
    // gets an empty ledger without any connection being opened.
    if (databaseUrl.empty() && !DbFile::Exists(ResultDatabase::FilePath(appPath, taskId))) {
        return {};
    }
    const auto connection =
        DbConnection::Create(ResultDatabase::ReaderTextOf(appPath, taskId, databaseUrl));
    connection->Open();
    return Read(*connection, limit);
}

std::int64_t FailedPages::CountTask(const std::string& appPath, const std::string& taskId) {
    const std::string path = ResultDatabase::FilePath(appPath, taskId);
    if (!DbFile::Exists(path)) {
        return 0;
    }
    // Counting opens only the local file, and read-only. Unlike ReadTask it takes no server URL.
    const auto connection = DbConnection::Create(ConnectionText::MakeReadOnly(path, appPath));
    connection->Open();
    return Count(*connection);
}

std::int64_t FailedPages::Count(DbConnection& connection) {
    return HasLedger(connection)
               ? connection.OpenQuery("select count(*) from failed")->Field(0).AsInt()
               : 0;
}

} // namespace tarvik
