// Filling run-time records from the main database.
#include "TaskInfoLoader.h"

#include "CodePage.h"
#include "ConnectionText.h"
#include "DbConnection.h"
#include "DbError.h"
#include "ResultDatabase.h"
#include "RuleLoader.h"
#include "ServerFigures.h"
#include "SqlDialect.h"
#include "SystemText.h"
#include "TaskLib.h"
#include "TaskOptions.h"

namespace tarvik {

// Reads all of the row's task settings at once and hands them to the overload that builds the
// record.
std::unique_ptr<TTaskInfo> TaskInfoLoader::FromRow(DbConnection& mainDb, const DbQuery& row,
                                                   const std::string& appPath) {
    return FromRow(mainDb, row, appPath, TaskOptions::ReadAll(mainDb, row.Text("id")));
}

std::unique_ptr<TTaskInfo> TaskInfoLoader::FromRow(DbConnection& mainDb, const DbQuery& row,
                                                   const std::string& appPath,
                                                   const TaskOptions::Values& options) {
    auto info = std::make_unique<TTaskInfo>();
    info->Id = row.Text("id");
    info->Name = row.Text("name");
    // The record count is narrowed to 32 bits to fit RecordCount.
    const TaskFigureCache::Figures figures = Figures(mainDb, appPath, info->Id);
    info->RecordCount.store(static_cast<std::int32_t>(figures.records));
    info->Progress = figures.progress;
    // A task that has just been loaded is never running. Only a progress equal to Complete makes
    // it Finished, and anything else makes it Stopped.
    info->Status =
        info->Progress == ResultDatabase::Complete ? TaskStatus::Finished : TaskStatus::Stopped;
    info->Description = row.Text("info");
    info->LastRun = row.Text("fDate");
    info->FullOnly = row.Bool("bFull");
    info->Charset = static_cast<int>(row.Int("charset"));
    info->Url = row.Gbk("dUrl");
    info->StartValue = row.Gbk("dUrlb");
    info->EndValue = row.Gbk("dUrle");
    // Settings are kept as UTF-8, so each header line, the wait-for text and the record selector
    // are converted to GB18030. The URL columns are read as GBK directly.
    for (const std::string& line :
         TaskOptions::HeaderLines(TaskOptions::Find(options, TaskOptions::Headers))) {
        info->Headers.push_back(Utf8ToGb18030(line));
    }
    info->Render = TaskOptions::Find(options, TaskOptions::Render) == TaskOptions::RenderByBrowser;
    info->WaitFor = Utf8ToGb18030(TaskOptions::Find(options, TaskOptions::WaitFor));
    const TaskOptions::RecordSelection records = TaskOptions::ReadRecordSelection(options);
    info->RecordSelType = records.type;
    info->RecordSelector = Utf8ToGb18030(records.text);
    info->Elapsed = KeptElapsed(TaskOptions::Find(options, TaskOptions::Elapsed));
    info->EndReason = TaskOptions::Find(options, TaskOptions::EndReason);
    // Fills the rule tree from its root, parent "0".
    RuleLoader::LoadRuleTree(mainDb, info->Rules, info->Id, "0");
    return info;
}

TaskFigureCache::Figures TaskInfoLoader::Figures(DbConnection& mainDb, const std::string& appPath,
                                                 const std::string& taskId) {
    // On a server no figures are cached. They are read from the server for this one task at each
    // call.
    if (ConnectionText::IsServer(mainDb.ConnectionText())) {
        // A server's tables change under other processes' runs: read every time, on the main
        // connection.
        const ServerFigures::Figures figures = ServerFigures::Read(mainDb, {taskId}).at(taskId);
        return TaskFigureCache::Figures{figures.records, figures.progress};
    }
    // The cache is keyed by the result file's path. The lambda reads fresh figures when the kept
    // ones no longer match the file. Both readers swallow DbError, so an unreadable file yields 0
    // and NoProgress instead of failing the listing.
    return TaskFigureCache(mainDb).Get(
        taskId, ResultDatabase::FilePath(appPath, taskId), [&appPath, &taskId] {
            return TaskFigureCache::Figures{RecordCount(appPath, taskId),
                                            Progress(appPath, taskId)};
        });
}

void TaskInfoLoader::KeepFigures(DbConnection& mainDb, const std::string& appPath,
                                 const std::string& taskId) {
    // A server keeps no figures, so there is nothing to refresh.
    if (ConnectionText::IsServer(mainDb.ConnectionText())) {
        return;
    }
    try {
        // Called only to refresh the kept figures as a side effect; the returned figures are not
        // used.
        Figures(mainDb, appPath, taskId);
    } catch (const DbError&) {
        // Kept nothing: the next listing reads the file.
    }
}

std::int32_t TaskInfoLoader::RecordCount(const std::string& appPath, const std::string& taskId) {
    try {
        return static_cast<std::int32_t>(ResultDatabase::CountTaskRecords(appPath, taskId));
    } catch (const DbError&) {
        return 0;
    }
}

std::string TaskInfoLoader::Progress(const std::string& appPath, const std::string& taskId) {
    try {
        return ResultDatabase::TaskProgressText(appPath, taskId);
    } catch (const DbError&) {
        return ResultDatabase::NoProgress;
    }
}

std::unique_ptr<TTaskInfo> TaskInfoLoader::Load(DbConnection& mainDb, const std::string& taskId,
                                                const std::string& appPath) {
    try {
        // IdText throws DbError for an id that is not a number. That throw is taken as "no such
        // task", and null is returned before any query is made.
        SqlDialect::IdText(taskId); // an id that is no number names no task
    } catch (const DbError&) {
        return nullptr;
    }
    auto query = TaskLib::OpenTask(mainDb, taskId);
    // No row matches the id, so there is no task and the result is null.
    if (query->Eof()) {
        return nullptr;
    }
    return FromRow(mainDb, *query, appPath);
}

} // namespace tarvik
