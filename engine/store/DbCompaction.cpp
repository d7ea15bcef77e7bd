// Compaction on SQLite: the file is locked exclusively (which fails while any other connection,
// of this process or another, has it open in WAL mode or is writing it), copied compacted with
// VACUUM INTO, and the copy synced and renamed over the original (its folder synced after) while
// the lock is still held.
#include "DbCompaction.h"

#include "FileSync.h"
#include "SqlDialect.h"
#include "TaskRunLock.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace tarvik {
namespace {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

bool Run(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Opens the file and takes the lock that keeps every other connection out until it closes.
// In exclusive locking mode the lock stays after the transaction ends.
SqliteHandle LockExclusively(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) {
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), 0);
    if (!Run(db.get(), "PRAGMA locking_mode = EXCLUSIVE") || !Run(db.get(), "BEGIN EXCLUSIVE") ||
        !Run(db.get(), "SELECT count(*) FROM sqlite_master") || !Run(db.get(), "COMMIT")) {
        return nullptr;
    }
    return db;
}

} // namespace

DbCompaction::Result DbCompaction::Compact(const std::string& path, const InUsePredicate& inUse) {
    const std::string temp = path + TempSuffix;
    std::error_code error;
    if (std::filesystem::exists(temp, error) || !std::filesystem::is_regular_file(path, error) ||
        (inUse && inUse(path))) {
        return Result::InUse;
    }
    // A task that another process gathers into the file: its run lock is held.
    long holder = 0;
    const std::unique_ptr<TaskRunLock> runLock = TaskRunLock::Take(path, &holder);
    if (!runLock) {
        return Result::InUse;
    }
    const SqliteHandle db = LockExclusively(path);
    if (!db) {
        return Result::InUse;
    }
    if (!Run(db.get(), "VACUUM INTO " + SqlDialect::QuoteLiteral(temp))) {
        std::filesystem::remove(temp, error);
        return Result::InUse;
    }
    // One rename puts the copy in the file's place: at every moment one complete file bears
    // the name. The connection closes afterwards and removes the old file's journal by name.
    FileSync::Rename(temp, path, error); // the copy synced before it takes the name
    if (error) {
        std::filesystem::remove(temp, error);
        return Result::ReplaceFailed;
    }
    return Result::Compacted;
}

bool DbCompaction::SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace tarvik
