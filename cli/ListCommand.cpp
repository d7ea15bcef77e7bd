// One line per task: id, status, record count, progress text, name and next timed run,
// tab-separated.
#include "ListCommand.h"

#include "DbConnection.h"
#include "ResultDatabase.h"
#include "ScheduleStore.h"
#include "TTaskInfo.h"
#include "TaskInfoLoader.h"
#include "TaskLib.h"

#include <iostream>

namespace tarvik {

std::string ListCommand::Help() const {
    return "用法：tarvik-cli list\n"
           "列出不在回收站中的每个任务：编号、状态（0 运行，1 停止，2 完成，3 等待）、\n"
           "记录数、进度、名称和下次定时运行的时间（如“2026-12-13 08:30”，没有定时运行时为空，\n"
           "见 due），以制表符分隔。\n";
}

int ListCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (!args.empty()) {
        return UsageError("list 不带参数");
    }
    return WithMainDb(appPath, [&](DbConnection& mainDb) {
        const LocalMinute now = Schedule::Now();
        auto query = TaskLib::OpenNotDeleted(mainDb);
        for (; !query->Eof(); query->Next()) {
            const std::string id = query->Text("id");
            const TaskFigureCache::Figures figures = TaskInfoLoader::Figures(mainDb, appPath, id);
            const int status = figures.progress == ResultDatabase::Complete ? TaskStatus::Finished
                                                                            : TaskStatus::Stopped;
            std::cout << id << '\t' << status << '\t' << figures.records << '\t' << figures.progress
                      << '\t' << query->Text("name") << '\t'
                      << ScheduleStore::NextRunText(mainDb, id, now) << '\n';
        }
        return ExitCode::Ok;
    });
}

} // namespace tarvik
