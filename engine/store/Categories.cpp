// The category statements; the id list of a subtree is the definition transfer's CategoryIdList.
#include "Categories.h"

#include "Conns.h"
#include "DbConnection.h"
#include "SqlDialect.h"
#include "TaskLib.h"

namespace tarvik {

// parentId goes through SqlDialect::IdText before it is placed in the SQL. Each row is read by its
// id and name columns.
std::vector<Category> Categories::Children(DbConnection& connection, const std::string& parentId) {
    std::vector<Category> children;
    const auto query =
        connection.OpenQuery("Select * From category where fid = " + SqlDialect::IdText(parentId));
    for (; !query->Eof(); query->Next()) {
        children.push_back({query->Int("id"), query->Text("name")});
    }
    return children;
}

// True when at least one row has that id.
bool Categories::Exists(DbConnection& connection, const std::string& id) {
    return !connection.OpenQuery("Select id From category where id=" + SqlDialect::IdText(id))
                ->Eof();
}

void Categories::Store(DbConnection& connection, const std::string& id, const std::string& name,
                       std::int64_t parentId) {
    // When no row has the id, for example "-1", the insert gives only name and fid. The new id
    // comes from the database, and the id passed in is not used.
    const auto row =
        connection.OpenQuery("Select * From category where id=" + SqlDialect::IdText(id));
    if (row->Eof()) {
        connection.Insert("category", {{"name", name}, {"fid", parentId}});
        return;
    }
    // Select * brings the id column that BufferedQuery::Edit requires.
    row->Edit();
    row->SetField("name", name);
    row->SetField("fid", parentId);
    row->Post();
}

void Categories::DeleteSubtree(DbConnection& connection, int id) {
    // The ids are collected before anything changes. Tasks are moved before their categories are
    // deleted.
    const std::string ids = Conns::CategoryIdList(connection, std::string(), id);
    TaskLib::MoveToTopLevel(connection, ids);
    connection.Execute("Delete * From category where id in (" + ids + ")");
}

} // namespace tarvik
