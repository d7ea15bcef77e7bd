// Saving what can still be read from a damaged database file: every table made again in a new
// database and filled row by row, stepping over the pages that cannot be read. Debian's
// libsqlite3 3.40 has no recovery interface of its own (sqlite3_recover is an extension of the
// shell, whose .recover gives up on a truncated file), so the copy is made through SQL.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

class DatabaseRecovery final {
public:
    struct Outcome {
        bool readable = false; // the schema could be read: the target was made
        std::vector<std::pair<std::string, std::int64_t>> tables; // rows saved per table
        std::int64_t Rows() const;
        // "data 590 行，urls 60 行"
        std::string Summary() const;
    };

    // Copies every readable row of source (and of its "-wal" file) into a new database at
    // target, made beside it and renamed into place at the end. The source is never written:
    // the work is done on a copy, whose header is rebuilt when it is damaged. target must not
    // exist. Nothing is made when not even the schema can be read.
    static Outcome Recover(const std::string& source, const std::string& target);

    enum class TaskResult {
        Recovered, // the rows went to target
        RunningElsewhere,
        NothingToRecover, // neither a damaged Task_<id>.mdb nor a kept damaged copy
        Unreadable,       // not even the schema of the source could be read
        Failed,           // the damaged file could not be renamed aside or the target not made
    };
    struct TaskOutcome {
        TaskResult result = TaskResult::Failed;
        std::string message; // what the front ends say, in Chinese
        long holder = 0;     // with RunningElsewhere: the process that runs the task
        Outcome rows;
    };
    // "tarvik-cli recover ID" and the task menu's entry, under the task's run lock: the source
    // is the task's Task_<id>.mdb when it is damaged (renamed aside first), else the damaged
    // copy kept last; the rows become the task's Task_<id>.mdb when there is none (so that the
    // task resumes after them), else "Task_<id>.recovered<N>.mdb".
    static TaskOutcome RecoverTask(const std::string& appPath, const std::string& taskId);
};

} // namespace tarvik
