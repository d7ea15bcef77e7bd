// The tables on a PostgreSQL server: the main ones as data/main.mdb holds them, and a task's own
// ("task_<id>_urls" as data/empty_db.mdb's, "task_<id>_data" from its rules), each set made in
// one transaction.
#pragma once

#include "DbConnection.h"

#include <functional>
#include <string>

namespace tarvik {

class ServerSchema final {
public:
    // Makes the main tables and their indexes, with the columns of the installation's
    // data/main.mdb, unless the server has them already. One transaction under a lock of the
    // server's: two processes starting at once make them once, and a failure leaves nothing.
    // Returns whether it made them. Throws DbError.
    static bool EnsureMain(DbConnection& server, const std::string& appPath);
    // Connects to the server at url and asks it one question; throws DbUnavailable (why, in
    // Chinese, the host named and no password) when it cannot be used. Gives up when cancelled
    // says so (looked at every tenth of a second) and returns false then. The options dialog's
    // 测试连接.
    static bool CheckConnection(const std::string& url,
                                const std::function<bool()>& cancelled = {});
    // Whether the server holds the main tables.
    static bool HasMain(DbConnection& server);

    // The main tables: those a main database holds besides caches of its own files.
    static const std::vector<std::string>& MainTables();
    // The statements that make a SQLite file's tables and indexes, tables first, in its dialect;
    // only those of the given tables when any are given.
    static std::vector<std::string> Statements(const std::string& databaseFile,
                                               const std::string& appPath,
                                               const std::vector<std::string>& tables = {});

    // Replaces the result tables of a task (a connection made with the task's id) by new ones:
    // the page list as data/empty_db.mdb's, and the records' table by creationStatement; in one
    // transaction. Throws DbError.
    static void CreateTaskTables(DbConnection& task, const std::string& appPath,
                                 const std::string& creationStatement);
    // Drops every table of a task (a connection made with the task's id).
    static void DropTaskTables(DbConnection& task);
};

} // namespace tarvik
