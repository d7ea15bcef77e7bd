// Saving a task to a task file, opening one, and copying a task under a new name.
#include "TaskFileCommands.h"

#include "DbError.h"
#include "SqlDialect.h"
#include "TConn.h"
#include "TaskFiles.h"

#include <iostream>

namespace tarvik {

namespace {
// Runs work on the open main database; database errors become a failure status.
template <typename Work> int WithMainDb(const std::string& appPath, Work work) {
    // Opens the main database from the app path alone. A DbError thrown by opening or by the work
    // is printed to stderr with the "tarvik-cli: " prefix and becomes Failure; other exceptions
    // pass through.
    try {
        TConn conn(appPath);
        conn.Open();
        return work(conn.sConn());
    } catch (const DbError& error) {
        std::cerr << "tarvik-cli: " << error.what() << "\n";
        return ExitCode::Failure;
    }
}
} // namespace

std::string SaveTaskCommand::Help() const {
    return "Usage: tarvik-cli save-task ID FILE\n"
           "Saves the task with its rules to the task file FILE (*.tsk).\n";
}

// SqlDialect::IdText runs inside the work, so a DbError it throws for a bad id is caught by
// WithMainDb and ends in Failure.
int SaveTaskCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 2) {
        return UsageError("save-task needs a task id and a file");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        const std::string id = SqlDialect::IdText(args[0]);
        switch (TaskFiles::SaveTask(appPath, mainDb, id, args[1])) {
        case TaskFiles::SaveResult::Saved:
            return ExitCode::Ok;
        case TaskFiles::SaveResult::TemplateMissing:
            return Fail(TaskFiles::TemplateBrokenMessage);
        case TaskFiles::SaveResult::CopyFailed:
            // CopyFailed falls through to the final return, which names the file that could not be
            // created.
            break;
        }
        return Fail(TaskFiles::CreateFailedMessage(args[1]));
    });
}

std::string OpenTaskCommand::Help() const {
    return "Usage: tarvik-cli open-task FILE\n"
           "Adds the task of the task file FILE, with its rules, as a new task and prints its "
           "id.\n";
}

// Takes exactly one file path and prints the id of the task TaskFiles::OpenTask added.
int OpenTaskCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 1) {
        return UsageError("open-task needs one file");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        std::cout << TaskFiles::OpenTask(mainDb, args[0]) << "\n";
        return ExitCode::Ok;
    });
}

std::string CopyTaskCommand::Help() const {
    return "Usage: tarvik-cli copy-task ID NAME\n"
           "Copies the task with its rules under the name NAME and prints the new id.\n";
}

// The source id is normalised by SqlDialect::IdText before the copy. The new id is printed on
// stdout only on success.
int CopyTaskCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 2) {
        return UsageError("copy-task needs a task id and a name");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        const std::string id = TaskFiles::CopyTask(mainDb, SqlDialect::IdText(args[0]), args[1]);
        // TaskFiles::CopyTask returns an empty id when the name is empty; then nothing goes to
        // stdout and the command fails.
        if (id.empty()) {
            return Fail("the new name is empty");
        }
        std::cout << id << "\n";
        return ExitCode::Ok;
    });
}

} // namespace tarvik
