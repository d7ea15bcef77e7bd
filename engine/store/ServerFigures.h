// The record counts and progress of many tasks on a server in two questions, however many tasks
// the list shows: which of them have tables, then every count and sum in one statement.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvik {

class DbConnection;

class ServerFigures final {
public:
    struct Figures {
        std::int64_t records = 0;  // rows of `data`
        std::int64_t expected = 0; // the sums of `urls`: aCount
        std::int64_t visited = 0;  // and vCount
        // ResultDatabase::ProgressText of the two sums, "100.00" only for a finished task
        std::string progress;
    };

    // The figures of each task (decimal ids) on the server of main, a connection to its main
    // tables; 0 and "0.0" for a task without tables. Throws DbError (an id that is no number
    // among them, a failed statement).
    static std::map<std::string, Figures> Read(DbConnection& main,
                                               const std::vector<std::string>& taskIds);
};

} // namespace tarvik
