// Copying a task under a new name.
#include "CopyTaskCommand.h"

#include "SqlDialect.h"
#include "TaskFiles.h"

#include <iostream>

namespace tarvik {

std::string CopyTaskCommand::Help() const {
    return "用法：tarvik-cli copy-task 编号 名称\n"
           "以给出的名称复制任务及其规则，并输出新任务的编号。\n";
}

int CopyTaskCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 2) {
        return UsageError("copy-task 需要任务编号和名称");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        // The id text passes through SqlDialect::IdText before use. An empty result is reported as
        // an empty new name, and the new id is printed alone on stdout.
        const std::string id = TaskFiles::CopyTask(mainDb, SqlDialect::IdText(args[0]), args[1]);
        if (id.empty()) {
            return Fail("新任务名称为空");
        }
        std::cout << id << "\n";
        return ExitCode::Ok;
    });
}

} // namespace tarvik
