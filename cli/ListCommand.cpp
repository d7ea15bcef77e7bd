// One line per task: id, status, record count, progress text, name and next timed run,
// tab-separated.
#include "ListCommand.h"

#include "DbConnection.h"
#include "ResultDatabase.h"
#include "ScheduleStore.h"
#include "TTaskInfo.h"
#include "TaskInfoLoader.h"

#include <iostream>

namespace tarvik {

std::string ListCommand::Help() const {
    return "Usage: tarvik-cli list\n"
           "Lists every task not in the recycle bin: id, status (0 running, 1 stopped,\n"
           "2 finished, 3 waiting), record count, progress, name and the next timed run\n"
           "(\"2026-12-13 08:30\", empty when the task has none; see 'due'), separated by tabs.\n";
}

int ListCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (!args.empty()) {
        return UsageError("list takes no arguments");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        const LocalMinute now = Schedule::Now();
        auto query = mainDb.OpenQuery("Select * From tasklib where not bDeleted");
        for (; !query->Eof(); query->Next()) {
            const std::string id = query->Text("id");
            const std::string progress = TaskInfoLoader::Progress(appPath, id);
            const int status =
                progress == ResultDatabase::Complete ? TaskStatus::Finished : TaskStatus::Stopped;
            std::cout << id << '\t' << status << '\t' << TaskInfoLoader::RecordCount(appPath, id)
                      << '\t' << progress << '\t' << query->Text("name") << '\t'
                      << ScheduleStore::NextRunText(mainDb, id, now) << '\n';
        }
        return ExitCode::Ok;
    });
}

} // namespace tarvik
