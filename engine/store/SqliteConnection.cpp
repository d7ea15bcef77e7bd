// The SQLite connection: opened serialized from the connection text, WAL files synchronised
// normally with their commits made durable by the WalSyncer, every statement rewritten from the
// system's dialect once and then kept prepared.
#include "SqliteConnection.h"

#include "AppSettings.h"
#include "BufferedQuery.h"
#include "ConnectionText.h"
#include "DbError.h"
#include "SqlDialect.h"
#include "SqliteFailure.h"
#include "SqliteReadOnly.h"

#include <sqlite3.h>

#include <strings.h>

namespace tarvik {
namespace {

// How long a statement waits for another connection's write to finish before it fails.
constexpr int BusyTimeoutMs = 10000;
// A result database's log is folded back into the file after this many pages: rarer than the
// engine's default, since every batch of records is a commit of its own and rewrites the same
// pages. (The WalSyncer's commit hook checkpoints in place of wal_autocheckpoint.)
constexpr int WalCheckpointPages = 10000;
// Page cache of a result database, in KiB: the page list and its index of a 100,000-page task
// fit (about 10 MiB); records are only appended, so their pages need no cache beyond the last.
constexpr int WalCacheKiB = 16384;
// Prepared statements kept per connection; beyond this the cache starts over.
constexpr std::size_t MaxCachedStatements = 128;

// Leaves a cached statement ready for its next use, however the use ended.
class ResetGuard final {
public:
    // Resets and clears bindings in the destructor, so a throw from binding, stepping or the
    // reader still leaves the cached statement ready for its next use.
    explicit ResetGuard(sqlite3_stmt* statement) : m_statement(statement) {}
    ~ResetGuard() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    ResetGuard(const ResetGuard&) = delete;
    ResetGuard& operator=(const ResetGuard&) = delete;

private:
    sqlite3_stmt* m_statement;
};

void Bind(sqlite3_stmt* statement, int position, const DbValue& value) {
    switch (value.GetKind()) {
    case DbValue::Kind::Null:
        sqlite3_bind_null(statement, position);
        break;
    case DbValue::Kind::Integer:
        sqlite3_bind_int64(statement, position, value.AsInt());
        break;
    case DbValue::Kind::Real:
        sqlite3_bind_double(statement, position, value.AsReal());
        break;
    case DbValue::Kind::Text: {
        // Bound in place: the value outlives the step, and the reset clears the binding.
        const std::string_view text = value.TextView();
        sqlite3_bind_text64(statement, position, text.data(), text.size(), SQLITE_STATIC,
                            SQLITE_UTF8);
        break;
    }
    }
}

// Binds the parameters in order, after checking their number.
void BindAll(sqlite3_stmt* statement, const std::vector<DbValue>& params) {
    // The count is checked before anything is bound, so a mismatch throws and binds nothing; the
    // message quotes the rewritten text SQLite holds, not the caller's text.
    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(statement)) {
        throw DbError("wrong number of parameters [" + std::string(sqlite3_sql(statement)) + "]");
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        Bind(statement, static_cast<int>(i + 1), params[i]);
    }
}

DbValue ColumnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return DbValue(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return DbValue(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return DbValue();
    default: {
        // Text and blobs are both copied as raw bytes. The length is read after the pointer, as
        // SQLite's rules require, and a null pointer from an empty value becomes an empty string.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return DbValue(
            std::string(bytes == nullptr ? "" : bytes,
                        static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    }
    }
}

// The table every column of a statement comes from, or "" when they come from several or none.
std::string SingleTable(sqlite3_stmt* statement) {
    std::string table;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const char* name = sqlite3_column_table_name(statement, i);
        // A column with no source table, such as an expression or a count, makes the answer "".
        // Names are compared without case, and a statement with zero columns also gives "".
        if (name == nullptr || (!table.empty() && strcasecmp(name, table.c_str()) != 0)) {
            return {};
        }
        table = name;
    }
    return table;
}

std::string JoinPath(const std::string& file, const std::string& directory) {
    // A relative file is placed under the directory, so "a.db" with "/data" gives "/data/a.db". An
    // absolute file, or an empty directory, leaves the path as it is.
    std::filesystem::path path = AppSettings::NativePath(file);
    if (path.is_relative() && !directory.empty()) {
        path = AppSettings::NativePath(directory) / path;
    }
    return path.string();
}

} // namespace

SqliteConnection::SqliteConnection(std::string connectionText)
    : m_text(std::move(connectionText)) {}

SqliteConnection::~SqliteConnection() {
    Close();
}

void SqliteConnection::Open() {
    std::lock_guard lock(m_mutex);
    // Opening an open connection does nothing, so EnsureOpen may call this freely.
    if (m_db != nullptr) {
        return;
    }
    const std::string path =
        JoinPath(ConnectionText::DatabaseFile(m_text), ConnectionText::DefaultDir(m_text));
    // Set before the open so that the DbError of a failed open can already name the folder.
    m_folder = std::filesystem::path(path).parent_path().string();
    m_path = path;
    const bool readOnly = ConnectionText::IsReadOnly(m_text);
    sqlite3* db = nullptr;
    if (readOnly) {
        db = SqliteReadOnly::Open(path);
    } else {
        // Without SQLITE_OPEN_CREATE a missing file fails here instead of being created empty.
        // FULLMUTEX makes SQLite serialize its use of the handle.
        const int rc = sqlite3_open_v2(path.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // The handle is null only when SQLite could not allocate one; then the text and code
            // come from the result code alone, with no system errno.
            const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            const int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
            const int systemErrno = db != nullptr ? sqlite3_system_errno(db) : 0;
            sqlite3_close_v2(db);
            throw DbError("cannot open \"" + path + "\": " + message,
                          StorageFault::OfSqlite(code, systemErrno), m_folder,
                          SqliteFailure::Cause(code, systemErrno, path));
        }
    }
    m_db = db;
    // Extended result codes are turned on so that Fail and SqliteFailure see the detailed code,
    // not only the primary one.
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);
    try {
        // Reading the journal mode reads the file's header: a file that is no database fails here.
        Rows rows;
        RunInto(Prepare("PRAGMA journal_mode"), {}, rows);
        if (!rows.empty() && strcasecmp(rows[0][0].AsText().c_str(), "wal") == 0) {
            // A negative cache_size is read by SQLite as KiB rather than pages. Files in any other
            // journal mode keep the engine's defaults.
            Execute("PRAGMA cache_size = " + std::to_string(-WalCacheKiB));
            // Both checks are needed: the connection text may ask for read-only access, and SQLite
            // may open a writable request read-only. Only a writable WAL file is handed to the
            // syncer, which is given the mutex it must lock.
            if (!readOnly && sqlite3_db_readonly(m_db, "main") == 0) {
                Execute("PRAGMA synchronous = NORMAL");
                m_watch = WalSyncer::Instance().Add(m_db, m_mutex, WalCheckpointPages);
            }
        }
    } catch (...) {
        // Undoes the handle and any watch so a later Open starts afresh. The file key is taken
        // only after this block succeeds, so Close has no key to remove here.
        Close();
        throw;
    }
    m_fileKey = OpenDbFiles::KeyOf(path);
    if (m_fileKey) {
        OpenDbFiles::Add(*m_fileKey);
    }
}

void SqliteConnection::Close() {
    // Before the connection's mutex: the syncer holds the watch's lock while it waits for it.
    if (const std::shared_ptr<WalSyncer::Watched> watch = m_watch) {
        WalSyncer::Instance().Remove(watch);
    }
    std::lock_guard lock(m_mutex);
    ClearCache();
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_watch.reset();
    if (m_fileKey) {
        OpenDbFiles::Remove(*m_fileKey);
        m_fileKey.reset();
    }
    // Closing the handle ends any open transaction, so the nesting depth goes back to zero to
    // match it.
    m_nesting.Reset();
}

void SqliteConnection::Flush() {
    // The copy keeps the watch alive during the sync even if another thread closes the connection
    // meanwhile.
    const std::shared_ptr<WalSyncer::Watched> watch = m_watch;
    if (watch) {
        ThrowIfSyncFailed(WalSyncer::SyncNow(*watch));
    }
}

void SqliteConnection::ThrowIfSyncFailed(int failure) const {
    if (failure != SQLITE_OK) {
        throw DbError(std::string("the log could not be synced: ") + sqlite3_errstr(failure),
                      StorageFaultKind::SyncFailed, m_folder);
    }
}

bool SqliteConnection::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_db != nullptr;
}

void SqliteConnection::EnsureOpen() {
    // Takes no lock itself; every caller already holds m_mutex.
    if (m_db == nullptr) {
        Open();
    }
}

void SqliteConnection::ClearCache() {
    for (auto& [text, statement] : m_cache) {
        sqlite3_finalize(statement);
    }
    m_cache.clear();
}

void SqliteConnection::Fail(std::string_view what, std::string_view sql) const {
    std::string message(what);
    StorageFaultKind fault = StorageFaultKind::None;
    std::string cause;
    // Without a handle there is no SQLite report: the message holds only the step and the
    // statement, and the fault stays None.
    if (m_db != nullptr) {
        message += ": ";
        message += sqlite3_errmsg(m_db);
        const int code = sqlite3_extended_errcode(m_db);
        const int systemErrno = sqlite3_system_errno(m_db);
        fault = StorageFault::OfSqlite(code, systemErrno);
        cause = SqliteFailure::Cause(code, systemErrno, m_path);
    }
    message += " [";
    message += sql;
    message += "]";
    throw DbError(message, fault, m_folder, cause);
}

sqlite3_stmt* SqliteConnection::Prepare(std::string_view sql) {
    // The transparent hash finds the entry by the caller's text without building a string, so a
    // cached statement is never rewritten again.
    if (const auto found = m_cache.find(sql); found != m_cache.end()) {
        return found->second;
    }
    const std::string key(sql);
    // The cache is not trimmed one entry at a time: the 129th distinct text finalizes all 128
    // statements, and the cache starts again with that text.
    if (m_cache.size() >= MaxCachedStatements) {
        ClearCache();
    }
    const std::string rewritten = SqlDialect::Rewrite(sql);
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // The length counts the terminating zero, which SQLite documents as slightly faster for text
    // known to end in one. PERSISTENT tells SQLite the statement is kept for long.
    if (sqlite3_prepare_v3(m_db, rewritten.c_str(), static_cast<int>(rewritten.size() + 1),
                           SQLITE_PREPARE_PERSISTENT, &statement, &tail) != SQLITE_OK) {
        Fail("statement rejected", sql);
    }
    // SQLite accepts text holding only blanks or comments but gives no statement for it.
    if (statement == nullptr) {
        Fail("empty statement", sql);
    }
    // Only spaces, semicolons, tabs and line breaks may follow the first statement. "SELECT 1; "
    // passes, but "SELECT 1; SELECT 2" or a trailing "-- note" throws, and the statement is
    // finalized before it reaches the cache.
    for (; tail != nullptr && *tail != '\0'; ++tail) {
        if (*tail != ' ' && *tail != ';' && *tail != '\n' && *tail != '\t' && *tail != '\r') {
            sqlite3_finalize(statement);
            throw DbError("more than one statement [" + key + "]");
        }
    }
    m_cache.emplace(key, statement);
    return statement;
}

void SqliteConnection::Run(sqlite3_stmt* statement, const std::vector<DbValue>& params,
                           const RowReader* reader) {
    // The guard is made before binding, so a parameter-count error also leaves the statement
    // reset.
    ResetGuard guard(statement);
    BindAll(statement, params);
    // One row vector is reused for every row, so the reader sees the same vector with new values
    // each time and must copy whatever it keeps.
    std::vector<DbValue> row(static_cast<std::size_t>(sqlite3_column_count(statement)));
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            return;
        }
        if (rc != SQLITE_ROW) {
            // Fail throws; the guard then resets the statement.
            Fail("statement failed", sqlite3_sql(statement));
        }
        if (reader != nullptr) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                row[i] = ColumnValue(statement, static_cast<int>(i));
            }
            // A reader that returns false ends the walk early, and the reset drops the remaining
            // rows.
            if (!(*reader)(row)) {
                return;
            }
        }
    }
}

void SqliteConnection::RunInto(sqlite3_stmt* statement, const std::vector<DbValue>& params,
                               Rows& rows) {
    const RowReader keep = [&rows](const std::vector<DbValue>& row) {
        rows.push_back(row);
        return true;
    };
    Run(statement, params, &keep);
}

std::int64_t SqliteConnection::Execute(std::string_view sql, const std::vector<DbValue>& params) {
    std::lock_guard lock(m_mutex);
    EnsureOpen();
    Run(Prepare(sql), params, nullptr);
    // sqlite3_changes64 counts the last completed INSERT, UPDATE or DELETE, so after any other
    // statement it repeats an earlier count.
    return sqlite3_changes64(m_db);
}

bool SqliteConnection::HasRow(std::string_view sql, const std::vector<DbValue>& params) {
    std::lock_guard lock(m_mutex);
    EnsureOpen();
    sqlite3_stmt* statement = Prepare(sql);
    ResetGuard guard(statement);
    BindAll(statement, params);
    const int rc = sqlite3_step(statement); // the first row answers: no row is read
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        Fail("statement failed", sqlite3_sql(statement));
    }
    return rc == SQLITE_ROW;
}

std::unique_ptr<DbQuery> SqliteConnection::OpenQuery(std::string_view sql) {
    std::lock_guard lock(m_mutex);
    EnsureOpen();
    sqlite3_stmt* statement = Prepare(sql);
    Rows rows;
    // Every row is read before the query object exists, so the statement is free again as soon as
    // this returns.
    RunInto(statement, {}, rows);
    std::vector<std::string> columns;
    // Column names stay available after the reset, since they belong to the prepared statement.
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        columns.emplace_back(sqlite3_column_name(statement, i));
    }
    return std::make_unique<BufferedQuery>(*this, std::move(columns), SingleTable(statement),
                                           std::move(rows));
}

void SqliteConnection::ReadRows(std::string_view sql, const std::vector<DbValue>& params,
                                const RowReader& reader) {
    std::lock_guard lock(m_mutex);
    EnsureOpen();
    Run(Prepare(sql), params, &reader);
}

std::int64_t SqliteConnection::Insert(std::string_view table, const ColumnValues& values) {
    // With values {a, b} the text becomes INSERT INTO <table> (<a>, <b>) VALUES (?, ?), and the
    // values are bound rather than spliced in. Execute caches that text, so inserts with the same
    // columns in the same order share one statement.
    std::string sql = "INSERT INTO " + SqlDialect::QuoteIdentifier(table);
    std::vector<DbValue> params;
    if (values.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        std::string names;
        std::string marks;
        for (const auto& [name, value] : values) {
            names += (names.empty() ? "" : ", ") + SqlDialect::QuoteIdentifier(name);
            marks += marks.empty() ? "?" : ", ?";
            params.push_back(value);
        }
        sql += " (" + names + ") VALUES (" + marks + ")";
    }
    // Held across Execute and the read of the last id, so another thread's insert on this
    // connection cannot slip between them; the recursive mutex lets Execute lock again.
    std::lock_guard lock(m_mutex);
    Execute(sql, params);
    return sqlite3_last_insert_rowid(m_db);
}

void SqliteConnection::BeginTransaction() {
    std::lock_guard lock(m_mutex);
    if (m_watch) {
        // After a failed sync nothing more is written: what looks committed may not be on disk.
        ThrowIfSyncFailed(m_watch->failure.load());
    }
    // The nesting gives the statement for the current depth, starting from the "BEGIN IMMEDIATE"
    // it was built with.
    Execute(m_nesting.Begin());
}

void SqliteConnection::Commit() {
    std::lock_guard lock(m_mutex);
    Execute(m_nesting.Commit());
}

void SqliteConnection::Rollback() {
    std::lock_guard lock(m_mutex);
    // Execute would reopen a closed connection, so the check keeps a rollback from opening the
    // file only to roll back nothing.
    if (m_db == nullptr) {
        m_nesting.Reset();
        return; // closing the connection already rolled back
    }
    for (const std::string& statement : m_nesting.Rollback()) {
        Execute(statement);
    }
}

std::vector<std::string> SqliteConnection::TableNames() {
    std::vector<std::string> names;
    // The underscore is escaped because LIKE reads a bare "_" as any one character; SQLite's own
    // tables such as sqlite_sequence are left out.
    const auto query = OpenQuery("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    for (; !query->Eof(); query->Next()) {
        names.push_back(query->Field(0).AsText());
    }
    return names;
}

std::vector<std::string> SqliteConnection::ColumnNames(std::string_view table) {
    std::vector<std::string> names;
    const auto query = OpenQuery("PRAGMA table_info(" + SqlDialect::QuoteIdentifier(table) + ")");
    for (; !query->Eof(); query->Next()) {
        names.push_back(query->Text("name"));
    }
    return names;
}

} // namespace tarvik
