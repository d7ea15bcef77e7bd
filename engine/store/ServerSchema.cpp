// Making the server's tables from the installation's own SQLite files, so that the server holds
// the same columns; every statement passes the dialect's rewriting for PostgreSQL.
#include "ServerSchema.h"

#include "ConnectionText.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "DbUnavailable.h"
#include "PgConnection.h"
#include "ResultDatabase.h"
#include "SqlDialect.h"

#include <algorithm>

namespace tarvik {
namespace {

// The key of the server's transaction lock under which the main tables are made.
constexpr const char* SchemaLockKey = "7305620116";

} // namespace

// The list is built once, on the first call, and lives for the rest of the program. Callers
// receive a reference to it, not a copy.
const std::vector<std::string>& ServerSchema::MainTables() {
    static const std::vector<std::string> tables = {"category", "rules", "tasklib", "taskopts"};
    return tables;
}

std::vector<std::string> ServerSchema::Statements(const std::string& databaseFile,
                                                  const std::string& appPath,
                                                  const std::vector<std::string>& tables) {
    // The SQLite file is opened only to read its schema. The statements come back in SQLite's own
    // text, as stored in sqlite_master.
    const auto file = DbConnection::Create(ConnectionText::Make(databaseFile, appPath));
    std::vector<std::string> statements;
    // Tables sort before indexes by type, descending.
    file->ReadRows("SELECT sql, tbl_name FROM sqlite_master WHERE sql IS NOT NULL AND type IN "
                   "('table', 'index') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                   "ORDER BY type DESC, rowid",
                   {}, [&statements, &tables](const std::vector<DbValue>& row) {
                       // The filter uses tbl_name, so the indexes of a chosen table are kept along
                       // with it. An empty list keeps every table and index. The `sqlite_`
                       // internal objects were already excluded by the query.
                       if (tables.empty() || std::find(tables.begin(), tables.end(),
                                                       row[1].AsText()) != tables.end()) {
                           statements.push_back(row[0].AsText());
                       }
                       return true;
                   });
    return statements;
}

bool ServerSchema::CheckConnection(const std::string& url, const std::function<bool()>& cancelled) {
    PgConnection server(ConnectionText::MakeServer(url));
    // Ping runs only when Open returned true. A cancelled Open returns false without asking the
    // server anything.
    return server.Open(cancelled) && server.Ping(cancelled);
}

bool ServerSchema::HasMain(DbConnection& server) {
    const auto tables = server.TableNames();
    // Only `tasklib` is checked. One of the four main tables being present counts as all of them.
    return std::find(tables.begin(), tables.end(), "tasklib") != tables.end();
}

bool ServerSchema::EnsureMain(DbConnection& server, const std::string& appPath) {
    // The template file is read before the transaction begins, so the SQLite file is never read
    // while the server's lock is held.
    const std::vector<std::string> statements =
        Statements(appPath + "data/main.mdb", appPath, MainTables());
    DbTransaction transaction(server);
    // pg_advisory_xact_lock waits until any other holder's transaction ends, and it is released
    // when this transaction ends. A second process starting at the same time therefore waits here,
    // then finds `tasklib` and returns false.
    server.Execute(std::string("SELECT pg_advisory_xact_lock(") + SchemaLockKey + ")");
    if (HasMain(server)) {
        // This return leaves without Commit, so nothing is made on this path.
        return false;
    }
    for (const std::string& statement : statements) {
        server.Execute(statement);
    }
    transaction.Commit();
    return true;
}

void ServerSchema::CreateTaskTables(DbConnection& task, const std::string& appPath,
                                    const std::string& creationStatement) {
    // No table list is given, so every table and index of the template file is made.
    const std::vector<std::string> statements =
        Statements(ResultDatabase::TemplatePath(appPath), appPath);
    DbTransaction transaction(task);
    // The task's existing tables are dropped first, which lets the call be repeated to replace
    // them.
    DropTaskTables(task);
    // Sent together and answered at the commit: one round trip for the whole layout.
    for (const std::string& statement : statements) {
        task.Send(statement);
    }
    // The records' table is sent after the template's statements, inside the same transaction.
    task.Send(creationStatement);
    transaction.Commit();
}

void ServerSchema::DropTaskTables(DbConnection& task) {
    DbTransaction transaction(task);
    // TableNames is taken on the task connection, so only that task's tables are listed. Each DROP
    // is sent and not answered until the commit.
    for (const std::string& table : task.TableNames()) {
        task.Send("DROP TABLE " + SqlDialect::QuoteIdentifier(table));
    }
    transaction.Commit();
}

} // namespace tarvik
