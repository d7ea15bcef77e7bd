// Run-time records made from rows of `tasklib`, as the task list makes them when a task is
// listed for the first time: counters and progress read from the task's result database, or
// from the main database's copy of them while that file is unchanged.
#pragma once

#include "TTaskInfo.h"
#include "TaskFigureCache.h"
#include "TaskOptions.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarvik {

class DbConnection;
class DbQuery;

class TaskInfoLoader final {
public:
    // The record of the row the query stands on, rules loaded from mainDb. Run a listing of many
    // rows inside one transaction of mainDb: the figures it reads afresh are kept there.
    static std::unique_ptr<TTaskInfo> FromRow(DbConnection& mainDb, const DbQuery& row,
                                              const std::string& appPath);
    // The same with the task's settings read already (TaskOptions::ReadAll).
    static std::unique_ptr<TTaskInfo> FromRow(DbConnection& mainDb, const DbQuery& row,
                                              const std::string& appPath,
                                              const TaskOptions::Values& options);
    // The record count and progress text of a task, from the figures kept in mainDb while its
    // result database is unchanged, else read afresh (and kept).
    static TaskFigureCache::Figures Figures(DbConnection& mainDb, const std::string& appPath,
                                            const std::string& taskId);
    // After a run of the task has closed its result file: the figures are read once more and
    // kept in mainDb with the file's stamp, so that the next start lists them without opening
    // the file. Nothing on a server, whose figures are read at every listing; a failure keeps
    // nothing.
    static void KeepFigures(DbConnection& mainDb, const std::string& appPath,
                            const std::string& taskId);
    // The record count and progress text of a task's result database. A file the program was
    // killed in while making it (no `data` table yet) counts as no file: 0 and "0.0".
    static std::int32_t RecordCount(const std::string& appPath, const std::string& taskId);
    static std::string Progress(const std::string& appPath, const std::string& taskId);
    // The task with this decimal id; null when there is none (or the id is no number).
    static std::unique_ptr<TTaskInfo> Load(DbConnection& mainDb, const std::string& taskId,
                                           const std::string& appPath);
};

} // namespace tarvik
