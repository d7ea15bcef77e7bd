// The embedded engine behind the database layer: one SQLite file per connection, serialized,
// with a cache of prepared statements keyed by the statement's text.
#pragma once

#include "DbConnection.h"
#include "OpenDbFiles.h"
#include "TransactionNesting.h"
#include "WalSyncer.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvik {

class SqliteConnection final : public DbConnection {
public:
    explicit SqliteConnection(std::string connectionText);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    const std::string& ConnectionText() const override { return m_text; }
    void Open() override;
    void Close() override;
    bool IsOpen() const override;
    // Syncs the write-ahead log now when a commit is not durable yet; throws DbError
    // (SyncFailed) when this or an earlier sync failed.
    void Flush() override;

    std::int64_t Execute(std::string_view sql, const std::vector<DbValue>& params = {}) override;
    std::unique_ptr<DbQuery> OpenQuery(std::string_view sql) override;
    void ReadRows(std::string_view sql, const std::vector<DbValue>& params,
                  const RowReader& reader) override;
    bool HasRow(std::string_view sql, const std::vector<DbValue>& params) override;
    std::int64_t Insert(std::string_view table, const ColumnValues& values) override;

    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;

    std::vector<std::string> TableNames() override;
    std::vector<std::string> ColumnNames(std::string_view table) override;

private:
    using Rows = std::vector<std::vector<DbValue>>;

    void EnsureOpen();
    // The prepared statement for a text (rewritten from the system's dialect), from the cache.
    sqlite3_stmt* Prepare(std::string_view sql);
    // Binds, steps to the end (or until reader says stop) and resets; rows go to reader when
    // given.
    void Run(sqlite3_stmt* statement, const std::vector<DbValue>& params, const RowReader* reader);
    // Run that keeps the rows.
    void RunInto(sqlite3_stmt* statement, const std::vector<DbValue>& params, Rows& rows);
    // Throws DbError with the storage fault SQLite and the system report, if any.
    [[noreturn]] void Fail(std::string_view what, std::string_view sql) const;
    void ThrowIfSyncFailed(int failure) const;
    void ClearCache();

    std::string m_text;
    std::string m_folder; // of the file, for the messages of storage faults
    std::string m_path;   // the file, for the messages of failures
    sqlite3* m_db = nullptr;
    mutable std::recursive_mutex m_mutex;
    // Looked up by the caller's text as it stands, without a copy.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> m_cache;
    TransactionNesting m_nesting{"BEGIN IMMEDIATE"};
    // The commits of a writable WAL file, made durable within WalSyncer::SyncDelay.
    std::shared_ptr<WalSyncer::Watched> m_watch;
    // The open file, as the list of open files knows it.
    std::optional<OpenDbFiles::Key> m_fileKey;
};

} // namespace tarvik
