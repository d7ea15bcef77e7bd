// Saving a task to a task file.
#include "SaveTaskCommand.h"

#include "SqlDialect.h"
#include "TaskFiles.h"

#include <iostream>

namespace tarvik {

std::string SaveTaskCommand::Help() const {
    return "用法：tarvik-cli save-task 编号 文件\n"
           "把任务连同其规则存为任务文件（*.tsk）。\n";
}

// Needs exactly the task id and the output file path. The id passes through SqlDialect::IdText
// inside the database work before TaskFiles::SaveTask is called.
int SaveTaskCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 2) {
        return UsageError("save-task 需要任务编号和文件");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        const std::string id = SqlDialect::IdText(args[0]);
        switch (TaskFiles::SaveTask(appPath, mainDb, id, args[1])) {
        case TaskFiles::SaveResult::Saved:
            return ExitCode::Ok;
        case TaskFiles::SaveResult::TemplateMissing:
            return Fail(TaskFiles::TemplateBrokenMessage);
        case TaskFiles::SaveResult::CopyFailed:
            // CopyFailed leaves the switch and reaches the final return, which reports that the
            // named file could not be created.
            break;
        }
        return Fail(TaskFiles::CreateFailedMessage(args[1]));
    });
}

} // namespace tarvik
