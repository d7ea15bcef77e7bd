// Row-by-row recovery on the SQLite C API. A read that fails inside a table goes on from the
// first row id after the unreadable pages, found by probing forward and narrowing back.
#include "DatabaseRecovery.h"

#include "AppSettings.h"
#include "DamagedDatabase.h"
#include "ResultDatabase.h"
#include "SqlDialect.h"
#include "TaskRunLock.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

namespace tarvik {
namespace {

// Length of the SQLite database header at the start of page one; FreshHeader builds and
// WriteHeader overwrites exactly these bytes and nothing past them.
constexpr std::size_t HeaderSize = 100;
// Page sizes tried, most likely first, when the header that gives it is damaged.
constexpr std::array<std::uint32_t, 8> PageSizes = {4096,  1024,  8192,  2048,
                                                    16384, 32768, 65536, 512};
// Unreadable stretches of one table stepped over at most; then the table ends where it is.
constexpr int MaxSkips = 100000;
// Kept copies and recovered files of one task are numbered up to this.
constexpr int MaxFileNumber = 10000;
// Recover reads from "<target>.source", a copy of the source, so that the damaged file itself is
// never opened by this code.
constexpr const char* WorkSuffix = ".source";
// Rows are written to "<target>.partial" and only renamed to target once the commit succeeded, so
// target never holds a half-filled database.
constexpr const char* PartialSuffix = ".partial";

// Deleter for Db; unique_ptr calls it only for a non-null handle.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
// Deleter for Statement, so an early return never leaves a statement unfinalized.
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Null when the open fails; the handle sqlite3_open_v2 may still hand back then is closed first.
// NOMUTEX because each handle here stays on one thread.
Db Open(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return Db(db);
}

// Null when the text cannot be compiled, for example over a table whose schema row cannot be read;
// callers take null as "cannot be read".
Statement Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return Statement(statement);
}

// True only for SQLITE_OK; SQLite's error text is not kept.
bool Run(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Writes the low `count` bytes of value, most significant first: 4096 with count 2 gives 0x10,
// 0x00.
void PutBigEndian(unsigned char* bytes, std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
    }
}

// A header as SQLite writes it for a fresh file of that page size, whose size is taken from the
// file (the header's own count is marked stale).
std::array<unsigned char, HeaderSize> FreshHeader(std::uint32_t pageSize, bool wal) {
    std::array<unsigned char, HeaderSize> header{};
    const std::string_view magic("SQLite format 3", 16); // with its zero
    std::copy(magic.begin(), magic.end(), header.begin());
    // Two bytes cannot hold 65536, so the format stores 1 for that size.
    PutBigEndian(&header[16], pageSize == 65536 ? 1 : pageSize, 2);
    // Read and write versions 2 let SQLite use the copied "-wal"; 1 makes it read the file alone.
    header[18] = header[19] = wal ? 2 : 1;
    // The three payload fractions the format requires: 64, 32, 32.
    header[21] = 64;
    header[22] = 32;
    header[23] = 32;
    PutBigEndian(&header[24], 1, 4); // change counter, unlike the "valid for" at 92
    PutBigEndian(&header[40], 1, 4); // schema cookie
    PutBigEndian(&header[44], 4, 4); // schema format
    PutBigEndian(&header[56], 1, 4); // UTF-8
    PutBigEndian(&header[96], static_cast<std::uint32_t>(sqlite3_libversion_number()), 4);
    return header;
}

// Opened for in|out so the file is not truncated; only the first 100 bytes change. False when it
// cannot be opened or written, which makes OpenWorkCopy give up.
bool WriteHeader(const std::string& path, const std::array<unsigned char, HeaderSize>& header) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    return static_cast<bool>(file.write(reinterpret_cast<const char*>(header.data()), HeaderSize));
}

// A copy without its write-ahead log is read as a plain file: SQLite's shared-memory index of an
// absent log over a damaged file can keep a reader retrying for seconds at every statement.
void UseRollbackJournal(const std::string& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::array<char, 20> start{};
    // Only a copy whose magic is intact is changed; a damaged header is left for OpenWorkCopy to
    // rebuild.
    if (file.read(start.data(), start.size()) &&
        std::string_view(start.data(), 16) == std::string_view("SQLite format 3", 16)) {
        const char legacy[2] = {1, 1};
        // Bytes 18 and 19 are the write and read versions; 1, 1 is the rollback-journal form.
        file.seekp(18);
        file.write(legacy, 2);
    }
}

// One row of sqlite_master; a NULL column becomes "".
struct SchemaRow {
    std::string type;
    std::string name;
    std::string sql;
};

// As much of the schema as can be read.
std::vector<SchemaRow> ReadSchema(sqlite3* db) {
    // Stops at the first step that yields no row, so a schema broken halfway gives the rows before
    // the break; empty when the query cannot even be prepared.
    std::vector<SchemaRow> rows;
    Statement statement = Prepare(db, "SELECT type, name, sql FROM sqlite_master");
    if (!statement) {
        return rows;
    }
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const auto text = [&](int column) {
            const auto* value = sqlite3_column_text(statement.get(), column);
            // Indexes SQLite makes itself have no sql; their "" makes Recover skip them.
            return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
        };
        rows.push_back({text(0), text(1), text(2)});
    }
    return rows;
}

// The work copy opened with its schema readable; its header rebuilt when the one it has keeps
// SQLite out.
Db OpenWorkCopy(const std::string& work, bool wal, std::vector<SchemaRow>& schema) {
    // Succeeds only when at least one schema row is read, so an open that finds no tables also
    // counts as a failure and leads to the header rebuild below.
    const auto tryOpen = [&]() -> Db {
        Db db = Open(work, SQLITE_OPEN_READWRITE);
        if (db) {
            Run(db.get(), "PRAGMA cell_size_check = ON");
            // Lets SQLite read a file shorter than its header says, up to where it ends.
            Run(db.get(), "PRAGMA writable_schema = ON");
            schema = ReadSchema(db.get());
            if (!schema.empty()) {
                return db;
            }
        }
        return nullptr;
    };
    // A sound file gives "" and goes here too; when the reason names the header ("文件头"), the file
    // as it is is not tried.
    if (DamagedDatabase::Check(work).find("文件头") == std::string::npos) {
        if (Db db = tryOpen()) {
            return db;
        }
    }
    // Each size in turn is written into a fresh header and tried; the first whose schema can be
    // read wins, and when none works the copy is unusable.
    for (const std::uint32_t pageSize : PageSizes) {
        if (!WriteHeader(work, FreshHeader(pageSize, wal))) {
            return nullptr;
        }
        if (Db db = tryOpen()) {
            return db;
        }
    }
    return nullptr;
}

// Copies one table from m_from into the same-named table in m_to through a single prepared INSERT,
// counting inserted rows in m_saved.
class TableCopy final {
public:
    TableCopy(sqlite3* from, sqlite3* to, const std::string& table)
        : m_from(from), m_to(to), m_name(SqlDialect::QuoteIdentifier(table)) {}

    std::int64_t Copy() {
        // LIMIT 0 reads no rows; it only yields the column count.
        Statement shape = Prepare(m_from, "SELECT * FROM " + m_name + " LIMIT 0");
        if (!shape) {
            return 0;
        }
        const int columns = sqlite3_column_count(shape.get());
        // One placeholder per column: 3 columns give "VALUES (?, ?, ?)".
        std::string insert = "INSERT INTO " + m_name + " VALUES (";
        for (int i = 0; i < columns; ++i) {
            insert += i == 0 ? "?" : ", ?";
        }
        m_insert = Prepare(m_to, insert + ")");
        if (!m_insert) {
            return 0;
        }
        // Preparing a rowid query fails on a WITHOUT ROWID table; that table gets one pass that
        // ends at its first unreadable row.
        if (!Prepare(m_from, "SELECT rowid FROM " + m_name + " LIMIT 0")) {
            ReadFrom("SELECT * FROM " + m_name, std::nullopt, 0); // WITHOUT ROWID: in order
            return m_saved;
        }
        const std::string read =
            "SELECT rowid, * FROM " + m_name + " WHERE rowid > ?1 ORDER BY rowid";
        // Starts below every possible row id, so the first pass reads the whole table.
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        // Each pass ends at the table's end or at an unreadable row; MaxSkips bounds the number of
        // gaps stepped over.
        for (int skip = 0; skip < MaxSkips; ++skip) {
            if (ReadFrom(read, after, 1)) {
                break;
            }
            // Unreadable after m_last: go on from the first place a read can start again.
            const std::int64_t last = m_lastRowid.value_or(after);
            std::optional<std::int64_t> resume = Resume(read, last);
            if (!resume) {
                break;
            }
            after = *resume;
        }
        return m_saved;
    }

private:
    // Reads rows after `after` (or all) and inserts them; true when the read ran to its end.
    bool ReadFrom(const std::string& sql, std::optional<std::int64_t> after, int firstValue) {
        Statement read = Prepare(m_from, sql);
        if (!read) {
            return false;
        }
        if (after) {
            sqlite3_bind_int64(read.get(), 1, *after);
        }
        for (;;) {
            const int code = sqlite3_step(read.get());
            if (code == SQLITE_DONE) {
                return true;
            }
            if (code != SQLITE_ROW) {
                return false;
            }
            const int columns = sqlite3_column_count(read.get());
            for (int i = firstValue; i < columns; ++i) {
                // Column i goes to parameter i - firstValue + 1, so the rowid in column 0 is not
                // inserted.
                sqlite3_bind_value(m_insert.get(), i - firstValue + 1,
                                   sqlite3_column_value(read.get(), i));
            }
            if (sqlite3_step(m_insert.get()) == SQLITE_DONE) {
                ++m_saved;
            }
            // The insert is reset and its bindings cleared before each next row.
            sqlite3_reset(m_insert.get());
            sqlite3_clear_bindings(m_insert.get());
            if (firstValue == 1) {
                m_lastRowid = sqlite3_column_int64(read.get(), 0);
            }
        }
    }

    // Whether a read of the rows after `after` starts without an error.
    bool Starts(const std::string& sql, std::int64_t after) {
        Statement read = Prepare(m_from, sql);
        if (!read) {
            return false;
        }
        sqlite3_bind_int64(read.get(), 1, after);
        const int code = sqlite3_step(read.get());
        return code == SQLITE_ROW || code == SQLITE_DONE;
    }

    // The smallest row id past `last` after which a read starts again: probed forward in
    // doubling steps, then narrowed back between the last failing and the first good probe.
    std::optional<std::int64_t> Resume(const std::string& sql, std::int64_t last) {
        // Distances from last, unsigned, so that no probe overflows.
        const std::uint64_t room =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) -
            static_cast<std::uint64_t>(last);
        // Wrapping unsigned arithmetic gives the right id for a negative last as well: for last =
        // INT64_MIN, room is 2^64 - 1.
        const auto at = [last](std::uint64_t distance) {
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(last) + distance);
        };
        std::uint64_t failing = 0;
        std::uint64_t good = 0;
        // step becomes 0 when shifted past 2^63, which ends the loop.
        for (std::uint64_t step = 1; step != 0 && step <= room; step <<= 1) {
            if (Starts(sql, at(step))) {
                good = step;
                break;
            }
            failing = step;
        }
        // No probe up to the largest row id starts: the table ends at last.
        if (good == 0) {
            return std::nullopt;
        }
        // failing is always a distance whose read fails (0 is last itself) and good one that
        // starts. Example: 8 fails and 16 starts; 12 starts, 10 fails, 11 starts, so the next read
        // is of rows after last + 11.
        while (good - failing > 1) {
            const std::uint64_t middle = failing + (good - failing) / 2;
            if (Starts(sql, at(middle))) {
                good = middle;
            } else {
                failing = middle;
            }
        }
        // Cleared so that Copy measures the next gap from the new `after` if the next pass reads
        // no row.
        m_lastRowid.reset();
        return at(good);
    }

    sqlite3* m_from;
    sqlite3* m_to;
    std::string m_name;
    Statement m_insert;
    std::int64_t m_saved = 0;
    std::optional<std::int64_t> m_lastRowid;
};

// Used on both the file and its folder, so that the data and the rename survive a crash; failures
// are ignored.
void SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Missing files are not errors; the error code is discarded.
void RemoveWithJournals(const std::string& path) {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(path + suffix, ignored);
    }
}

// "Task_7", ".recovered", 2 give "Task_7.recovered2.mdb".
std::string NumberedName(const std::string& stem, const char* infix, int n) {
    return stem + infix + std::to_string(n) + ".mdb";
}

} // namespace

std::int64_t DatabaseRecovery::Outcome::Rows() const {
    std::int64_t rows = 0;
    for (const auto& [table, count] : tables) {
        rows += count;
    }
    return rows;
}

std::string DatabaseRecovery::Outcome::Summary() const {
    std::string text;
    for (const auto& [table, count] : tables) {
        // Tables are joined by a full-width comma, with none before the first.
        text += (text.empty() ? "" : "，") + table + " " + std::to_string(count) + " 行";
    }
    return text;
}

DatabaseRecovery::Outcome DatabaseRecovery::Recover(const std::string& source,
                                                    const std::string& target) {
    Outcome outcome;
    const std::string from = AppSettings::NativePath(source).string();
    const std::string to = AppSettings::NativePath(target).string();
    const std::string work = to + WorkSuffix;
    const std::string partial = to + PartialSuffix;
    // Leftovers of an earlier attempt are removed; copy_file below fails when its target exists.
    RemoveWithJournals(work);
    RemoveWithJournals(partial);
    std::error_code error;
    std::filesystem::copy_file(from, work, error);
    if (error) {
        return outcome;
    }
    // The copy gets the source's "-wal" when there is one; else its header is switched so SQLite
    // reads it as a plain file.
    const bool wal = std::filesystem::exists(from + "-wal", error);
    if (wal) {
        std::filesystem::copy_file(from + "-wal", work + "-wal", error);
    } else {
        UseRollbackJournal(work);
    }
    {
        std::vector<SchemaRow> schema;
        Db in = OpenWorkCopy(work, wal, schema);
        Db out = in ? Open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : nullptr;
        if (out) {
            outcome.readable = true;
            // Every row goes into one transaction on a fully synced WAL file.
            Run(out.get(), "PRAGMA journal_mode = WAL");
            Run(out.get(), "PRAGMA synchronous = FULL");
            Run(out.get(), "BEGIN");
            for (const SchemaRow& row : schema) {
                // Only tables whose CREATE succeeds in the new file are copied; SQLite's own
                // tables are skipped.
                if (row.type == "table" && !row.sql.empty() && !row.name.starts_with("sqlite_") &&
                    Run(out.get(), row.sql)) {
                    outcome.tables.emplace_back(row.name, 0);
                }
            }
            for (auto& [table, count] : outcome.tables) {
                count = TableCopy(in.get(), out.get(), table).Copy();
            }
            // Indexes are made after all rows, so the inserts do not keep them up to date.
            for (const SchemaRow& row : schema) {
                if (row.type == "index" && !row.sql.empty()) {
                    Run(out.get(), row.sql); // an index the saved rows break is left out
                }
            }
            // The checkpoint moves everything into the main file and empties its "-wal" before the
            // rename.
            outcome.readable =
                Run(out.get(), "COMMIT") && Run(out.get(), "PRAGMA wal_checkpoint(TRUNCATE)");
        }
    }
    RemoveWithJournals(work);
    if (outcome.readable) {
        SyncFile(partial);
        std::filesystem::remove(partial + "-wal", error);
        std::filesystem::remove(partial + "-shm", error);
        std::filesystem::rename(partial, to, error);
        SyncFile(std::filesystem::path(to).parent_path().string());
        // The remove calls clear error when they succeed, so this reflects the rename.
        outcome.readable = !error;
    }
    if (!outcome.readable) {
        // On failure nothing is kept and no row counts are reported.
        outcome.tables.clear();
        RemoveWithJournals(partial);
    }
    return outcome;
}

DatabaseRecovery::TaskOutcome DatabaseRecovery::RecoverTask(const std::string& appPath,
                                                            const std::string& taskId) {
    TaskOutcome outcome;
    const std::string path = ResultDatabase::FilePath(appPath, taskId);
    const std::string id = SqlDialect::IdText(taskId);
    // The lock lives to the end of the function; when another process holds it, Take fills
    // outcome.holder.
    std::unique_ptr<TaskRunLock> lock = TaskRunLock::Take(path, &outcome.holder);
    if (!lock) {
        outcome.result = TaskResult::RunningElsewhere;
        outcome.message = "任务 " + id + " 正在由另一个进程运行（进程号 " +
                          std::to_string(outcome.holder) + "），已跳过";
        return outcome;
    }
    std::string source;
    std::error_code error;
    const bool present = std::filesystem::exists(AppSettings::NativePath(path), error);
    if (present) {
        const std::string damage = DamagedDatabase::Check(path);
        if (!damage.empty()) {
            // The kept copy becomes the source, and path is free again for the target; on a rename
            // failure the result stays Failed.
            source = DamagedDatabase::KeepAside(path);
            if (source.empty()) {
                outcome.message = "任务 " + id + " 的数据库文件已损坏（" + damage +
                                  "），但无法改名保存，没有恢复；请检查 data 文件夹是否可写。";
                return outcome;
            }
        }
    }
    if (source.empty()) {
        // A sound or missing task file means the last kept damaged copy is recovered instead.
        source = DamagedDatabase::LatestKept(path);
    }
    if (source.empty()) {
        outcome.result = TaskResult::NothingToRecover;
        outcome.message =
            present ? "任务 " + id + " 的数据库文件完好，也没有保存下来的损坏文件，无需恢复。"
                    : "任务 " + id + " 没有损坏的数据库文件可以恢复。";
        return outcome;
    }
    // The task's own file name when it is free, else the first free "<stem>.recovered<N>.mdb":
    // with Task_7.mdb and Task_7.recovered1.mdb present, Task_7.recovered2.mdb.
    std::string target = path;
    // Drops the last four characters, the ".mdb".
    const std::string stem = path.substr(0, path.size() - std::string_view(".mdb").size());
    for (int n = 1; std::filesystem::exists(AppSettings::NativePath(target), error); ++n) {
        if (n > MaxFileNumber) {
            outcome.message = "无法为恢复的数据库找到空闲的文件名。";
            return outcome;
        }
        target = NumberedName(stem, ".recovered", n);
    }
    outcome.rows = Recover(source, target);
    const std::string sourceName = std::filesystem::path(source).filename().string();
    const std::string targetName = std::filesystem::path(target).filename().string();
    // The source stays where it is, under its kept name.
    if (!outcome.rows.readable) {
        outcome.result = TaskResult::Unreadable;
        outcome.message =
            "无法从 " + sourceName + " 中读出任何表，没有恢复任何记录；该文件仍然保留。";
        return outcome;
    }
    outcome.result = TaskResult::Recovered;
    outcome.message = "已从 " + sourceName + " 取回 " + std::to_string(outcome.rows.Rows()) +
                      " 行（" + outcome.rows.Summary() + "），保存为 " + targetName + "。";
    // Only when the rows took the task's own name does a next run continue after them.
    if (target == path) {
        outcome.message += "再运行任务即从取回的记录之后继续。";
    } else {
        outcome.message += "任务现有的数据库 " + std::filesystem::path(path).filename().string() +
                           " 保持不变；可用“数据合并”把取回的记录并入。";
    }
    return outcome;
}

} // namespace tarvik
