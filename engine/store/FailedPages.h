// The failed-page ledger of a result database: table `failed`, one row per page that still
// failed after its retries, with the record it belongs to when it was a linked page. Result
// databases made before the ledger existed open as they are; the table comes with the first
// failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

class DbConnection;

// Texts: url and listUrl in the engine's code page, reason and lastTime in UTF-8.
struct FailedPage {
    std::int64_t row = 0; // the ledger row's own id, once stored
    std::string url;
    std::string reason;
    std::int64_t tries = 0;
    std::string lastTime;
    // A linked page: the page its record was found on ("" for a page of the task's page list),
    // the record's place among the records of that page (from 0), and its `data` ID (0 when
    // the record was not stored, being incomplete under "complete records only").
    std::string listUrl;
    std::int64_t recordNo = 0;
    std::int64_t recordId = 0;

    // recordNo of the list page that the page list is made from (list-page mode): its links
    // are the task's pages, so its retry makes them anew.
    static constexpr std::int64_t TaskListPage = -1;

    bool IsLinkedPage() const { return !listUrl.empty(); }
    bool IsTaskListPage() const { return listUrl.empty() && recordNo == TaskListPage; }
};

class FailedPages final {
public:
    static constexpr const char* Table = "failed";
    static constexpr const char* CreationStatement =
        "CREATE TABLE IF NOT EXISTS failed (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT, "
        "reason TEXT, tries INTEGER DEFAULT 0, lastTime TEXT, listUrl TEXT DEFAULT '', "
        "recordNo INTEGER DEFAULT 0, recordId INTEGER DEFAULT 0)";

    // Every row in the order of failure (the first `limit` of them); none when the table is
    // missing.
    static std::vector<FailedPage> Read(DbConnection& connection, std::size_t limit = NoLimit);
    static constexpr std::size_t NoLimit = static_cast<std::size_t>(-1);
    // How many rows there are; 0 when the table is missing.
    static std::int64_t Count(DbConnection& connection);
    // Adds the page, or for a page already in the ledger (same url, list page and record)
    // adds its tries and takes the new reason and time. Makes the table when missing.
    static void Record(DbConnection& connection, const FailedPage& page);
    // Removes a recovered page.
    static void Forget(DbConnection& connection, std::int64_t row);
    // Removes a page of the task's page list that a later visit fetched.
    static void ForgetListPage(DbConnection& connection, const std::string& urlGbk);

    // The ledger of data/Task_<id>.mdb, or with a server URL of the task's tables on the server;
    // none when the file or the table is missing. A server that cannot be used throws
    // DbUnavailable.
    static std::vector<FailedPage> ReadTask(const std::string& appPath, const std::string& taskId,
                                            const std::string& databaseUrl = {},
                                            std::size_t limit = NoLimit);
    // How many pages that ledger holds.
    static std::int64_t CountTask(const std::string& appPath, const std::string& taskId);
};

} // namespace tarvik
