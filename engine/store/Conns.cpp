// The definition transfer. New rows learn their ids from the destination's own insertion (no
// temporary names), and each transfer is one transaction on the destination.
#include "Conns.h"

#include "DbConnection.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "RuleRows.h"
#include "SqlDialect.h"
#include "TaskOptions.h"

namespace tarvik {
namespace {

// The columns that travel with a task besides its id and name; a rule's are RuleRows' own.
constexpr const char* TaskColumns[] = {"info", "dUrl", "dUrlb", "dUrle", "bFull", "charset", "cid"};

DbValue IdValue(const std::string& id) {
    return DbValue(static_cast<std::int64_t>(std::stoll(SqlDialect::IdText(id))));
}

} // namespace

std::string Conns::CopyTask(DbConnection& source, DbConnection& destination, bool newId,
                            const std::string& newName, const std::string& srcTaskId) {
    const auto task = source.OpenQuery(
        srcTaskId.empty() ? std::string("Select * From tasklib order by id")
                          : "Select * From tasklib where id=" + SqlDialect::IdText(srcTaskId));
    if (task->Eof()) {
        throw DbError("the source holds no task" +
                      (srcTaskId.empty() ? std::string() : " with the id " + srcTaskId));
    }
    DbConnection::ColumnValues values;
    values.emplace_back("name", newName.empty() ? task->Field("name") : DbValue(newName));
    for (const char* column : TaskColumns) {
        values.emplace_back(column, task->Field(column));
    }
    DbTransaction transaction(destination);
    RuleRows::EnsureColumns(destination); // a file made from an older template
    const std::int64_t id = destination.Insert("tasklib", values);
    const std::string newTaskId = newId ? std::to_string(id) : std::string();
    CopyRuleTree(source, destination, "0", "0", newTaskId, srcTaskId);
    // The settings travel under the rows' own ids, also into a file whose rules carry none.
    TaskOptions::CopyAll(source, task->Text("id"), destination, std::to_string(id));
    transaction.Commit();
    return newTaskId;
}

void Conns::CopyRuleTree(DbConnection& source, DbConnection& destination,
                         const std::string& newParent, const std::string& oldParent,
                         const std::string& newTaskId, const std::string& oldTaskId) {
    const auto rules = oldTaskId.empty() ? RuleRows::OpenLevelOfAnyTask(source, oldParent)
                                         : RuleRows::OpenLevel(source, oldTaskId, oldParent);
    DbTransaction transaction(destination);
    for (; !rules->Eof(); rules->Next()) {
        DbConnection::ColumnValues values;
        RuleRows::AppendColumns(*rules, values);
        values.emplace_back("fid", IdValue(newParent));
        if (!newTaskId.empty()) {
            values.emplace_back("tid", IdValue(newTaskId));
        }
        const std::int64_t id = destination.Insert("rules", values);
        CopyRuleTree(source, destination, std::to_string(id), rules->Text("id"), newTaskId,
                     oldTaskId);
    }
    transaction.Commit();
}

std::string Conns::CategoryIdList(DbConnection& connection, const std::string& prefix, int id) {
    std::string list = prefix + std::to_string(id) + ",";
    const auto children = connection.OpenQuery(
        "Select id from category where fid =" + std::to_string(id) + " order by id");
    for (; !children->Eof(); children->Next()) {
        list = CategoryIdList(connection, list, static_cast<int>(children->Int("id")));
    }
    return list;
}

} // namespace tarvik
