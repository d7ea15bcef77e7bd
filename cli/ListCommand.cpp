// One line per task: id, status, record count, progress text and name, tab-separated.
#include "ListCommand.h"

#include "DbConnection.h"
#include "ResultDatabase.h"
#include "TTaskInfo.h"
#include "TaskInfoLoader.h"
#include "TaskLib.h"

#include <iostream>

namespace tarvik {

std::string ListCommand::Help() const {
    return "Usage: tarvik-cli list\n"
           "Lists every task not in the recycle bin: id, status (0 running, 1 stopped,\n"
           "2 finished, 3 waiting), record count, progress and name, separated by tabs.\n";
}

int ListCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (!args.empty()) {
        return UsageError("list takes no arguments");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        auto query = TaskLib::OpenNotDeleted(mainDb);
        for (; !query->Eof(); query->Next()) {
            const std::string id = query->Text("id");
            const std::string progress = TaskInfoLoader::Progress(appPath, id);
            const int status =
                progress == ResultDatabase::Complete ? TaskStatus::Finished : TaskStatus::Stopped;
            std::cout << id << '\t' << status << '\t' << TaskInfoLoader::RecordCount(appPath, id)
                      << '\t' << progress << '\t' << query->Text("name") << '\n';
        }
        return ExitCode::Ok;
    });
}

} // namespace tarvik
