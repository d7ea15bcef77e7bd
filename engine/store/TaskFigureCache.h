// The record count and progress text of each task's result database, kept in the main database
// with the size and change time of the file and its log, so that listing the tasks reads a
// result database again only when it changed since it was last read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarvik {

class DbConnection;

class TaskFigureCache final {
public:
    struct Figures {
        std::int64_t records = 0;
        std::string progress;
    };
    // Reads the figures from the task's result database itself; throws DbError when it cannot.
    using Reader = std::function<Figures()>;

    // The table `taskfigures` of mainDb is made by the first Get that misses it, so that a main
    // database of an older installation serves as it is; one that cannot take it (read-only)
    // keeps nothing, and every figure is read from its file.
    explicit TaskFigureCache(DbConnection& mainDb);

    // The text that changes whenever the files of a result database change: the size and change
    // time of the file and of its log (an empty log, which readers leave behind, counts as none);
    // "" when the file does not exist.
    static std::string FileStamp(const std::string& databasePath);

    // The figures of the database at databasePath for taskId: the kept ones while its stamp is
    // unchanged; otherwise read and kept again, unless the files changed during the reading.
    Figures Get(const std::string& taskId, const std::string& databasePath, const Reader& read);

private:
    // Makes the table when it is missing; false when the database cannot take it.
    bool MakeTable();

    DbConnection& m_mainDb;
};

} // namespace tarvik
