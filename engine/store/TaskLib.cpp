// The task-row statements of the main window, the editors and tarvik-cli, in the system's
// dialect.
#include "TaskLib.h"

#include "Categories.h"
#include "Conns.h"
#include "DbError.h"
#include "RuleRows.h"
#include "SqlDialect.h"
#include "TaskOptions.h"

#include <set>

namespace tarvik {

// The cid list comes from Conns::CategoryIdList for categoryId; deleted tasks are left out.
std::unique_ptr<DbQuery> TaskLib::OpenCategory(DbConnection& connection, int categoryId) {
    return connection.OpenQuery("Select * From tasklib where cid in (" +
                                Conns::CategoryIdList(connection, std::string(), categoryId) +
                                ") and not bDeleted");
}

std::unique_ptr<DbQuery> TaskLib::OpenNotDeleted(DbConnection& connection) {
    return connection.OpenQuery("Select * From tasklib where not bDeleted");
}

std::unique_ptr<DbQuery> TaskLib::OpenDeleted(DbConnection& connection) {
    return connection.OpenQuery("Select * From tasklib where bDeleted");
}

// Returns the ids of the recycle bin in ascending order, each read as text.
std::vector<std::string> TaskLib::DeletedIds(DbConnection& connection) {
    std::vector<std::string> ids;
    const auto query = connection.OpenQuery("Select id from tasklib where bDeleted order by id");
    for (; !query->Eof(); query->Next()) {
        ids.push_back(query->Text("id"));
    }
    return ids;
}

std::unique_ptr<DbQuery> TaskLib::OpenTask(DbConnection& connection, const std::string& id) {
    // SqlDialect::IdText formats the id for the statement. An id with no row gives a query that is
    // already at Eof.
    return connection.OpenQuery("Select * From tasklib where id=" + SqlDialect::IdText(id));
}

// The name is compared as a quoted literal. Only tasks not in the recycle bin count, in ascending
// id order, so a duplicate name yields several ids.
std::vector<std::string> TaskLib::IdsNamed(DbConnection& connection, const std::string& name) {
    std::vector<std::string> ids;
    const auto query = connection.OpenQuery(
        "Select id from tasklib where name = " + SqlDialect::QuoteLiteral(name) +
        " and not bDeleted order by id");
    for (; !query->Eof(); query->Next()) {
        ids.push_back(query->Text("id"));
    }
    return ids;
}

// Every name is collected, deleted tasks included, then "name (2)", "name (3)" and so on are tried
// in turn. For example, with "A (2)" taken and "A (3)" free, the result is "A (3)". The bare name
// itself is never returned. The loop ends because the taken set is finite.
std::string TaskLib::FreeName(DbConnection& connection, const std::string& name) {
    std::set<std::string> taken;
    const auto query = connection.OpenQuery("Select name from tasklib");
    for (; !query->Eof(); query->Next()) {
        taken.insert(query->Text("name"));
    }
    for (std::size_t n = 2;; ++n) {
        std::string candidate = name + " (" + std::to_string(n) + ")";
        if (!taken.contains(candidate)) {
            return candidate;
        }
    }
}

// Returns whatever DbConnection::Insert returns for the new tasklib row.
std::int64_t TaskLib::Insert(DbConnection& connection, const DbConnection::ColumnValues& values) {
    return connection.Insert("tasklib", values);
}

// The row is changed through an edited query, setting only the listed columns. An id with no row
// throws DbError naming it, before anything is written.
void TaskLib::Update(DbConnection& connection, const std::string& id,
                     const DbConnection::ColumnValues& values) {
    const auto task = OpenTask(connection, id);
    if (task->Eof()) {
        throw DbError("任务[" + id + "]已不存在");
    }
    task->Edit();
    for (const auto& [column, value] : values) {
        task->SetField(column, value);
    }
    task->Post();
}

void TaskLib::SetRunDate(DbConnection& connection, const std::string& id,
                         const std::string& dateText) {
    connection.Execute("Update tasklib set fDate = " + SqlDialect::QuoteLiteral(dateText) +
                       " where id=" + SqlDialect::IdText(id));
}

// A soft delete: the row stays with bDeleted set, so Restore can bring it back. RestoreAll clears
// the flag on every row.
void TaskLib::MoveToRecycleBin(DbConnection& connection, const std::string& id) {
    connection.Execute("Update tasklib set bDeleted=True where id=" + SqlDialect::IdText(id));
}

void TaskLib::Restore(DbConnection& connection, const std::string& id) {
    connection.Execute("Update tasklib Set bDeleted=False where id=" + SqlDialect::IdText(id));
}

void TaskLib::RestoreAll(DbConnection& connection) {
    connection.Execute("Update tasklib set bDeleted = False");
}

// The task row, its rules and its options are removed by three separate calls with no transaction
// here. A failure partway leaves the earlier deletions done.
void TaskLib::DeleteForGood(DbConnection& connection, const std::string& id) {
    connection.Execute("Delete * From tasklib where id = " + SqlDialect::IdText(id));
    RuleRows::DeleteTaskRules(connection, id);
    TaskOptions::DeleteTask(connection, id);
}

// categoryIdList is inserted as it stands inside "in (...)", so the caller supplies a
// comma-separated id list. The matching tasks move to the top level, cid 0.
void TaskLib::MoveToTopLevel(DbConnection& connection, const std::string& categoryIdList) {
    connection.Execute("Update tasklib set cid =0 where cid in (" + categoryIdList + ")");
}

// An id with no row does nothing. A cid of 0 already means top level and is never checked against
// the categories.
void TaskLib::MapMissingCategory(DbConnection& connection, const std::string& id) {
    const auto task =
        connection.OpenQuery("Select cid From tasklib where id=" + SqlDialect::IdText(id));
    if (task->Eof()) {
        return;
    }
    const std::string cid = SqlDialect::IdText(task->Text("cid"));
    // A task whose category row no longer exists is moved to the top level (cid 0).
    if (cid != "0" && !Categories::Exists(connection, cid)) {
        connection.Execute("Update tasklib set cid =0 where id=" + id);
    }
}

} // namespace tarvik
