// The `tasklib` table: the task rows the task list shows, the recycle bin's marks, a task's
// deletion with its rules, its last-run date and its category.
#pragma once

#include "DbConnection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {

class DbQuery;

// Task ids travel as decimal texts and are checked before they reach a statement (DbError).
class TaskLib final {
public:
    // The tasks not deleted in the category and every category below it (0: all of them).
    static std::unique_ptr<DbQuery> OpenCategory(DbConnection& connection, int categoryId);
    // Every task not deleted, whatever its category.
    static std::unique_ptr<DbQuery> OpenNotDeleted(DbConnection& connection);
    // The tasks in the recycle bin, and just their ids.
    static std::unique_ptr<DbQuery> OpenDeleted(DbConnection& connection);
    static std::vector<std::string> DeletedIds(DbConnection& connection);
    // The task's row (no row when there is none).
    static std::unique_ptr<DbQuery> OpenTask(DbConnection& connection, const std::string& id);
    // The tasks not deleted whose name is name as written, in the order of their ids.
    static std::vector<std::string> IdsNamed(DbConnection& connection, const std::string& name);
    // name + " (n)" with the least n from 2 that no task has, in the recycle bin neither.
    static std::string FreeName(DbConnection& connection, const std::string& name);

    // A new task row with these columns; returns its id.
    static std::int64_t Insert(DbConnection& connection, const DbConnection::ColumnValues& values);
    // Sets these columns of the task's row; throws DbError when the task is gone.
    static void Update(DbConnection& connection, const std::string& id,
                       const DbConnection::ColumnValues& values);
    static void SetRunDate(DbConnection& connection, const std::string& id,
                           const std::string& dateText);

    // The recycle bin: a deleted task keeps its row and rules until it is deleted for good.
    static void MoveToRecycleBin(DbConnection& connection, const std::string& id);
    static void Restore(DbConnection& connection, const std::string& id);
    static void RestoreAll(DbConnection& connection);
    // Deletes the task's row, its rules and its settings.
    static void DeleteForGood(DbConnection& connection, const std::string& id);

    // Moves the tasks of the listed categories (a CategoryIdList) to the top level.
    static void MoveToTopLevel(DbConnection& connection, const std::string& categoryIdList);
    // A task whose category does not exist here (one opened from another installation's task
    // file) moves to the top level, so that the tree does not hide it.
    static void MapMissingCategory(DbConnection& connection, const std::string& id);
};

} // namespace tarvik
