// Run-time records made from rows of `tasklib`, as the task list makes them when a task is
// listed for the first time: counters and progress read from the task's result database.
#pragma once

#include "TTaskInfo.h"

#include <memory>
#include <string>

namespace tarvik {

class DbConnection;
class DbQuery;

class TaskInfoLoader final {
public:
    // The record of the row the query stands on, rules loaded from mainDb.
    static std::unique_ptr<TTaskInfo> FromRow(DbConnection& mainDb, const DbQuery& row,
                                              const std::string& appPath);
    // The task with this decimal id; null when there is none (or the id is no number).
    static std::unique_ptr<TTaskInfo> Load(DbConnection& mainDb, const std::string& taskId,
                                           const std::string& appPath);
};

} // namespace tarvik
