// The three ways of reading, safest first. mode=ro uses the log and its shared memory as any
// reader does; readonly_shm=1 reads them without writing the shared memory file, which a full
// disk cannot extend; immutable=1 reads the file alone and is taken only when the log holds no
// commit that the file lacks (no log file, or an empty one).
#include "SqliteReadOnly.h"

#include "DbError.h"
#include "SqliteFailure.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tarvik {
namespace {

// A handle that reads the schema, or null (and the failure in rc/message/systemErrno).
sqlite3* TryOpen(const std::string& uri, int& rc, std::string& message, int& systemErrno) {
    sqlite3* db = nullptr;
    rc = sqlite3_open_v2(uri.c_str(), &db,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        return db;
    }
    message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    rc = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    systemErrno = db != nullptr ? sqlite3_system_errno(db) : 0;
    sqlite3_close_v2(db);
    return nullptr;
}

bool LogIsEmpty(const std::string& path) {
    std::error_code error;
    const std::filesystem::path log = path + "-wal";
    return !std::filesystem::exists(log, error) || std::filesystem::file_size(log, error) == 0;
}

} // namespace

std::string SqliteReadOnly::FileUri(const std::string& path) {
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || byte < 0x21 || byte >= 0x7f) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri;
}

sqlite3* SqliteReadOnly::Open(const std::string& path) {
    const std::string uri = FileUri(path);
    int rc = SQLITE_OK;
    int systemErrno = 0;
    std::string message;
    if (sqlite3* db = TryOpen(uri + "?mode=ro", rc, message, systemErrno)) {
        return db;
    }
    const int firstRc = rc;
    const int firstErrno = systemErrno;
    const std::string firstMessage = message;
    if (sqlite3* db = TryOpen(uri + "?mode=ro&readonly_shm=1", rc, message, systemErrno)) {
        return db;
    }
    if (LogIsEmpty(path)) {
        if (sqlite3* db = TryOpen(uri + "?mode=ro&immutable=1", rc, message, systemErrno)) {
            return db;
        }
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    throw DbError("cannot open \"" + path + "\": " + firstMessage,
                  StorageFault::OfSqlite(firstRc, firstErrno), folder,
                  SqliteFailure::Cause(firstRc, firstErrno, path));
}

} // namespace tarvik
