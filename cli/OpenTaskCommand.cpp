// Opening a task file.
#include "OpenTaskCommand.h"

#include "SqlDialect.h"
#include "TaskFiles.h"

#include <iostream>

namespace tarvik {

std::string OpenTaskCommand::Help() const {
    return "用法：tarvik-cli open-task 文件\n"
           "把任务文件中的任务连同其规则加为新任务，并输出新任务的编号。\n";
}

// Takes exactly one argument, the task file path, and prints on stdout the new task id that
// TaskFiles::OpenTask returns.
int OpenTaskCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 1) {
        return UsageError("open-task 需要一个任务文件");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        std::cout << TaskFiles::OpenTask(mainDb, args[0]) << "\n";
        return ExitCode::Ok;
    });
}

} // namespace tarvik
