// Opening a task file.
#include "OpenTaskCommand.h"

#include "SqlDialect.h"
#include "TaskFiles.h"

#include <iostream>

namespace tarvik {

std::string OpenTaskCommand::Help() const {
    return "Usage: tarvik-cli open-task FILE\n"
           "Adds the task of the task file FILE, with its rules, as a new task and prints its "
           "id.\n";
}

int OpenTaskCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 1) {
        return UsageError("open-task needs one file");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        std::cout << TaskFiles::OpenTask(mainDb, args[0]) << "\n";
        return ExitCode::Ok;
    });
}

} // namespace tarvik
