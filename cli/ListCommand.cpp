// One line per task: id, status, record count, progress text, name, next timed run and the
// reason its last run ended, tab-separated.
#include "ListCommand.h"

#include "DbConnection.h"
#include "ResultDatabase.h"
#include "ScheduleStore.h"
#include "TTaskInfo.h"
#include "TaskInfoLoader.h"
#include "TaskLib.h"
#include "TaskOptions.h"

#include <iostream>

namespace tarvik {

std::string ListCommand::Help() const {
    return "用法：tarvik-cli list\n"
           "列出不在回收站中的每个任务：编号、状态（0 运行，1 停止，2 完成，3 等待）、\n"
           "记录数、进度、名称、下次定时运行的时间（如“2026-12-13 08:30”，没有定时运行时为空，\n"
           "见 due）和上次运行的结束原因（如“有 2 个网页失败，……”，没有运行过时为空），\n"
           "以制表符分隔。进度只有在每个网页都已采集完、没有失败的网页时才是 100.00。\n";
}

// Any argument is a usage error. Otherwise every task outside the recycle bin is read from the
// main database and written as one tab-separated line on stdout.
int ListCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (!args.empty()) {
        return UsageError("list 不带参数");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        // Taken once before the loop, so every task's next timed run is worked out against the
        // same minute.
        const LocalMinute now = Schedule::Now();
        auto query = TaskLib::OpenNotDeleted(mainDb);
        for (; !query->Eof(); query->Next()) {
            const std::string id = query->Text("id");
            const TaskFigureCache::Figures figures = TaskInfoLoader::Figures(mainDb, appPath, id);
            // The status comes only from the stored progress: Finished when it equals
            // ResultDatabase::Complete, otherwise Stopped. This command never prints Running or
            // Waiting.
            const int status = figures.progress == ResultDatabase::Complete ? TaskStatus::Finished
                                                                            : TaskStatus::Stopped;
            std::cout << id << '\t' << status << '\t' << figures.records << '\t' << figures.progress
                      << '\t' << query->Text("name") << '\t'
                      << ScheduleStore::NextRunText(mainDb, id, now) << '\t'
                      << TaskOptions::Read(mainDb, id, TaskOptions::EndReason) << '\n';
        }
        // Reached only when every row was written; failures inside the work are left to
        // WithMainDb.
        return ExitCode::Ok;
    });
}

} // namespace tarvik
