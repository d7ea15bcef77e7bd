// The record counts and progress of many tasks on a server in two questions, however many tasks
// the list shows: which of them have tables, then every count and sum in one statement.
#pragma once

#include "TaskFigureCache.h"

#include <map>
#include <string>
#include <vector>

namespace tarvik {

class DbConnection;

class ServerFigures final {
public:
    // The figures of each task (decimal ids) on the server of main, a connection to its main
    // tables: the rows of its `data` and the progress text of its `urls`; 0 and "0.0" for a task
    // without tables. Throws DbError (an id that is no number among them, a failed statement).
    static std::map<std::string, TaskFigureCache::Figures>
    Read(DbConnection& main, const std::vector<std::string>& taskIds);
};

} // namespace tarvik
