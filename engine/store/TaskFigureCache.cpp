// Every statement on `taskfigures`: one row per task id with the stamp of the files read.
#include "TaskFigureCache.h"

#include "AppSettings.h"
#include "DbConnection.h"
#include "DbError.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace tarvik {
namespace {

// The size and change time of one file, or "-" when it is missing or, a log, empty: a reader
// leaves an empty log behind, which holds nothing the file does not.
std::string Stamp(const std::filesystem::path& file, bool log) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || (log && size == 0)) {
        return "-";
    }
    const auto changed = std::filesystem::last_write_time(file, error);
    if (error) {
        return "-";
    }
    return std::to_string(size) + "@" + std::to_string(changed.time_since_epoch().count());
}

} // namespace

TaskFigureCache::TaskFigureCache(DbConnection& mainDb) : m_mainDb(mainDb) {}

bool TaskFigureCache::MakeTable() {
    try {
        m_mainDb.Execute("Create Table if not exists taskfigures(tid INTEGER PRIMARY KEY, "
                         "stamp TEXT NOT NULL, records INTEGER NOT NULL, progress TEXT NOT NULL)");
        return true;
    } catch (const DbError&) {
        return false; // a main database that cannot take the table (read-only)
    }
}

std::string TaskFigureCache::FileStamp(const std::string& databasePath) {
    const std::filesystem::path file = AppSettings::NativePath(databasePath);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return {};
    }
    return Stamp(file, false) + ";" + Stamp(file.string() + "-wal", true);
}

TaskFigureCache::Figures TaskFigureCache::Get(const std::string& taskId,
                                              const std::string& databasePath, const Reader& read) {
    const std::string before = FileStamp(databasePath);
    std::optional<Figures> kept;
    try {
        m_mainDb.ReadRows("Select records, progress From taskfigures where tid = ?1 and stamp = ?2",
                          {DbValue(taskId), DbValue(before)},
                          [&kept](const std::vector<DbValue>& row) {
                              kept = Figures{row[0].AsInt(), row[1].AsText()};
                              return false;
                          });
    } catch (const DbError&) {
        // No table yet (an older installation's main database): made now, so that a listing of
        // thousands of tasks asks one question per task; without it every figure is read afresh.
        if (!MakeTable()) {
            return read();
        }
    }
    if (kept) {
        return *kept;
    }
    const Figures figures = read();
    // Reading may itself fold a log into the file; a stamp that moved while reading (a
    // writer, or that folding) is not kept, and the next listing reads the file again.
    const std::string after = FileStamp(databasePath);
    if (!after.empty() && after == before) {
        try {
            m_mainDb.Execute("Insert or Replace Into taskfigures(tid, stamp, records, progress) "
                             "Values (?1, ?2, ?3, ?4)",
                             {DbValue(taskId), DbValue(after), DbValue(figures.records),
                              DbValue(figures.progress)});
        } catch (const DbError&) {
            // Not kept: read again next time.
        }
    }
    return figures;
}

} // namespace tarvik
