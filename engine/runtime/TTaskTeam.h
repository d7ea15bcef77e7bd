// The one scheduler of every task known to the program: runs tasks under MaxRunTasks or lets
// them wait, pauses, stops and removes them, keeps the running count and the one-second timer,
// and takes the lifecycle lines of the channel. Every operation runs on the owning thread and
// tolerates being entered again from the lines its own posts cause.
#pragma once

#include "ProgressChannel.h"
#include "TGatherTask.h"
#include "TTaskInfo.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QTimer;

namespace tarvik {

class AppSettings;
class DbConnection;
class TaskPages;

class TTaskTeam final {
public:
    TTaskTeam(ProgressChannel& channel, const AppSettings& settings);
    // Ends every task's threads quietly; lines that arrive meanwhile change nothing.
    ~TTaskTeam();
    TTaskTeam(const TTaskTeam&) = delete;
    TTaskTeam& operator=(const TTaskTeam&) = delete;

    // The window's one-second timer, switched on while any task runs (not owned).
    void SetTimer(QTimer* timer) { m_timer = timer; }
    // The information pages (not owned); none by default.
    void SetPages(TaskPages* pages) { m_pages = pages; }
    // The server whose tables the tasks added from now on are gathered into, together with
    // every other process that runs them there; "" (the default) for their result files.
    void SetDatabaseUrl(std::string url) { m_databaseUrl = std::move(url); }
    bool OnServer() const { return !m_databaseUrl.empty(); }
    // The main database (not owned), where each task's end reason is kept (taskopts
    // "end_reason") when it ends and emptied when it runs again; none by default.
    void SetMainDatabase(DbConnection* mainDb) { m_mainDb = mainDb; }

    TGatherTask* FindTask(const std::string& id);
    void AddTask(std::unique_ptr<TTaskInfo> info);
    // Task ids in the order of registration.
    std::vector<std::string> TaskIds() const;

    void Start(const std::string& id);
    // "增量更新": a task that does not run starts (or waits) as an update; a running one is
    // left as it is.
    void StartUpdate(const std::string& id);
    // "重试失败的网页": the task starts (or waits) visiting only its failed pages. False, with
    // NothingToRetryText in its log and the task left as it is, when its ledger holds none.
    bool StartRetry(const std::string& id);
    static constexpr const char* NothingToRetryText = "没有失败的网页需要重试";
    void Pause(const std::string& id);
    void Stop(const std::string& id);
    void Remove(const std::string& id);
    void StartWaiting();
    void SetElapsed(const std::string& id, const std::string& text);
    void WorkerEnded(const std::string& taskId, const std::string& workerId);
    void Dispatch(const std::string& taskId, const std::string& workerId,
                  const std::string& payload, int code);
    int RunningCount() const { return m_runningCount; }
    bool TimerOn() const;

    const std::string& ShownTaskId() const { return m_shownTaskId; }
    void ShowTask(const std::string& id);
    void AddWorkerPage(const std::string& taskId, const std::string& workerId);

private:
    struct Item {
        std::string id;
        std::unique_ptr<TTaskInfo> info;
        std::unique_ptr<TGatherTask> task;
        // A start that came while the task was pausing; it applies once the pause completed.
        bool startAfterPause = false;
    };

    Item* FindItem(const std::string& id);
    void PostStatus(const std::string& id, int status);
    void SwitchTimer(bool on);
    void LeaveRunning(TTaskInfo& info);
    void FillPage(int page, const LogBook& log);
    // Stores the task's EndReason in the main database, when there is one.
    void KeepEndReason(const TTaskInfo& info);
    // Takes the worker out of its task and its page out of the information pages; false when
    // the task has no such worker.
    bool RemoveWorker(Item& item, const std::string& workerId);
    // Workers that a stop ended post no end line: they leave the task when it runs again, so
    // that the run's own workers decide when it has ended.
    void RemoveEndedWorkers(Item& item);
    // payload: of a LogAppended line, the index of the entry it adds (LogBook::Named).
    void UpdatePages(const std::string& taskId, const std::string& workerId, int code,
                     const std::string& payload);

    ProgressChannel& m_channel;
    const AppSettings& m_settings;
    std::string m_databaseUrl;
    // Items stay where they are while nested operations add or remove others.
    std::vector<std::unique_ptr<Item>> m_items;
    // The first item of each id: the window lists thousands of tasks and looks each up on every
    // poll, which a scan of m_items made quadratic.
    std::unordered_map<std::string, Item*> m_itemById;
    // Removed tasks: their held workers still refer to them until the team ends.
    std::vector<std::unique_ptr<Item>> m_removed;
    int m_runningCount = 0;
    std::string m_shownTaskId = "0";
    QTimer* m_timer = nullptr;
    bool m_timerOn = false;
    TaskPages* m_pages = nullptr;
    DbConnection* m_mainDb = nullptr;
    bool m_closing = false;
};

} // namespace tarvik
