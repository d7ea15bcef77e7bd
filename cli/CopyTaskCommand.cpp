// Copying a task under a new name.
#include "CopyTaskCommand.h"

#include "SqlDialect.h"
#include "TaskFiles.h"

#include <iostream>

namespace tarvik {

std::string CopyTaskCommand::Help() const {
    return "Usage: tarvik-cli copy-task ID NAME\n"
           "Copies the task with its rules under the name NAME and prints the new id.\n";
}

int CopyTaskCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 2) {
        return UsageError("copy-task needs a task id and a name");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        const std::string id = TaskFiles::CopyTask(mainDb, SqlDialect::IdText(args[0]), args[1]);
        if (id.empty()) {
            return Fail("the new name is empty");
        }
        std::cout << id << "\n";
        return ExitCode::Ok;
    });
}

} // namespace tarvik
