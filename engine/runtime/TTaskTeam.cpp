// Scheduling tasks and following their lifecycle lines.
#include "TTaskTeam.h"

#include "AppSettings.h"
#include "DbError.h"
#include "FailedPages.h"
#include "LineCodes.h"
#include "ResultDatabase.h"
#include "SystemText.h"
#include "TGatherThread.h"
#include "TaskOptions.h"
#include "TaskPages.h"
#include "TaskRunLock.h"

#include <QTimer>

#include <utility>

namespace tarvik {

namespace {
// Caption of page 0, which shows the task's own log; each worker page is captioned with this
// prefix followed by the page index it gets.
constexpr const char* TaskPageCaption = "任务信息";
constexpr const char* WorkerPagePrefix = "线程";
} // namespace

TTaskTeam::TTaskTeam(ProgressChannel& channel, const AppSettings& settings)
    : m_channel(channel), m_settings(settings) {}

TTaskTeam::~TTaskTeam() {
    // Set first, so that the calls that check it (Start, Pause, Stop, StartUpdate, StartRetry,
    // Dispatch) return at once while tasks are destroyed; removed items have waited in m_removed
    // until now.
    m_closing = true;
    for (auto& item : m_items) {
        item->task.reset();
    }
    for (auto& item : m_removed) {
        item->task.reset();
    }
}

TTaskTeam::Item* TTaskTeam::FindItem(const std::string& id) {
    // With an id added twice, the map still points at the first item, since AddTask uses
    // try_emplace.
    const auto found = m_itemById.find(id);
    return found != m_itemById.end() ? found->second : nullptr;
}

TGatherTask* TTaskTeam::FindTask(const std::string& id) {
    Item* item = FindItem(id);
    return item ? item->task.get() : nullptr;
}

void TTaskTeam::AddTask(std::unique_ptr<TTaskInfo> info) {
    auto item = std::make_unique<Item>();
    item->id = info->Id;
    // The task is made from *info before info moves into the item; only the unique_ptr moves, so
    // the TTaskInfo keeps its address.
    item->task = std::make_unique<TGatherTask>(*info, m_channel, m_settings, m_databaseUrl);
    item->info = std::move(info);
    m_itemById.try_emplace(item->id, item.get());
    m_items.push_back(std::move(item));
}

std::vector<std::string> TTaskTeam::TaskIds() const {
    std::vector<std::string> ids;
    for (const auto& item : m_items) {
        ids.push_back(item->id);
    }
    return ids;
}

void TTaskTeam::PostStatus(const std::string& id, int status) {
    m_channel.Post(ProgressLine(id, "0", LineCode::Status, std::to_string(status)));
}

bool TTaskTeam::TimerOn() const {
    return m_timerOn;
}

// m_timerOn is recorded even while no timer exists; with a timer, only a stop or the start of an
// inactive timer reaches it.
void TTaskTeam::SwitchTimer(bool on) {
    m_timerOn = on;
    if (m_timer) {
        if (!on) {
            m_timer->stop();
        } else if (!m_timer->isActive()) {
            // Starting a running timer again would restart its second and lose running time.
            m_timer->start();
        }
    }
}

// Counts the task out only if it was Running, and stops the timer when the last running task
// leaves; Status itself is left unchanged here.
void TTaskTeam::LeaveRunning(TTaskInfo& info) {
    if (info.Status == TaskStatus::Running) {
        if (--m_runningCount == 0) {
            SwitchTimer(false);
        }
    }
}

// A task that is not Running becomes Running while fewer than MaxRunTasks run, else Waiting. For
// example, with MaxRunTasks 2 and two running, a third stays Waiting until StartWaiting finds a
// slot. A task already Running only has its status posted again.
void TTaskTeam::Start(const std::string& id) {
    Item* item = FindItem(id);
    if (!item || m_closing) {
        return;
    }
    if (item->task->Pausing()) {
        // Running it now would release the workers the pause waits for.
        item->startAfterPause = true;
        return;
    }
    TTaskInfo& info = *item->info;
    const int before = info.Status;
    if (before != TaskStatus::Running) {
        if (m_runningCount < m_settings.MaxRunTasks()) {
            SwitchTimer(true);
            ++m_runningCount;
            info.Status = TaskStatus::Running;
        } else {
            info.Status = TaskStatus::Waiting;
        }
    }
    // Run is called only on the change into Running, after workers whose threads have finished are
    // removed along with their pages.
    if (info.Status == TaskStatus::Running && before != TaskStatus::Running) {
        RemoveEndedWorkers(*item);
        item->task->Run();
        // The reason of the end before goes, unless the run was refused at once.
        KeepEndReason(info);
    }
    PostStatus(id, info.Status);
}

// Stores the task's current EndReason under its id in taskopts; without a main database nothing is
// stored.
void TTaskTeam::KeepEndReason(const TTaskInfo& info) {
    if (m_mainDb == nullptr) {
        return;
    }
    try {
        TaskOptions::Write(*m_mainDb, info.Id, TaskOptions::EndReason, info.EndReason);
    } catch (const DbError&) {
        // Only told: the task's log says the same until the program ends.
    }
}

void TTaskTeam::StartUpdate(const std::string& id) {
    Item* item = FindItem(id);
    // Ignored for a running task; a Waiting task is prepared again, and Start runs it or leaves it
    // Waiting.
    if (!item || m_closing || item->info->Status == TaskStatus::Running) {
        return;
    }
    item->info->PrepareUpdate();
    Start(id);
}

// Returns false only when nothing gets under way: an unknown id, the team closing, or a ledger
// read as empty. Otherwise it returns true.
bool TTaskTeam::StartRetry(const std::string& id) {
    Item* item = FindItem(id);
    if (!item || m_closing) {
        return false;
    }
    if (item->info->Status == TaskStatus::Running || item->info->Status == TaskStatus::Waiting) {
        return true; // already under way: left as it is
    }
    std::int64_t failed = 0;
    try {
        // On a server, or while another process gathers the task, the run itself says what
        // stands in the way.
        failed = OnServer() || TaskRunLock::Holder(
                                   ResultDatabase::FilePath(m_settings.AppPath(), id)) != 0
                     ? 1
                     : FailedPages::CountTask(m_settings.AppPath(), id);
    } catch (const DbError&) {
        failed = 1; // an unreadable ledger: the run says what is wrong with the file
    }
    // Only a readable ledger with no rows for the task stops here; the log says there is nothing
    // to retry, and the record is left unprepared.
    if (failed == 0) {
        item->task->WriteLog(LineCode::LogAppended, NothingToRetryText);
        return false;
    }
    item->info->PrepareRetryOfFailedPages();
    Start(id);
    return true;
}

// While a pause is under way, only a pending start is dropped. Otherwise the slot is freed before
// the pause so that StartWaiting can hand it to a waiting task. A start asked for while pausing
// comes last, after the waiting tasks, and so may end up Waiting.
void TTaskTeam::Pause(const std::string& id) {
    Item* item = FindItem(id);
    if (!item || m_closing) {
        return;
    }
    if (item->task->Pausing()) {
        // The pause under way completes it; a start asked for meanwhile no longer applies.
        item->startAfterPause = false;
        return;
    }
    LeaveRunning(*item->info);
    item->task->Pause();
    KeepEndReason(*item->info);
    PostStatus(id, TaskStatus::Stopped);
    StartWaiting();
    if (std::exchange(item->startAfterPause, false)) {
        Start(id);
    }
}

// Unlike Pause, there is no check for a pause under way, and the status posted is whatever Stop
// left in the record.
void TTaskTeam::Stop(const std::string& id) {
    Item* item = FindItem(id);
    if (!item || m_closing) {
        return;
    }
    LeaveRunning(*item->info);
    item->task->Stop();
    KeepEndReason(*item->info);
    PostStatus(id, item->info->Status);
    StartWaiting();
}

void TTaskTeam::Remove(const std::string& id) {
    if (!FindItem(id)) {
        return;
    }
    // The item is paused, then moved to m_removed rather than destroyed, so its task lives until
    // the team ends. Only the first entry with the id is moved.
    Pause(id);
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if ((*it)->id == id) {
            m_removed.push_back(std::move(*it));
            m_items.erase(it);
            break;
        }
    }
    m_itemById.erase(id);
    for (const auto& item : m_items) {
        if (item->id == id) { // registered twice: the next one answers for the id now
            m_itemById.emplace(id, item.get());
            break;
        }
    }
}

void TTaskTeam::StartWaiting() {
    // By index: a nested operation may add or remove tasks meanwhile.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->info->Status == TaskStatus::Waiting) {
            Start(m_items[i]->id);
        }
    }
}

void TTaskTeam::SetElapsed(const std::string& id, const std::string& text) {
    if (Item* item = FindItem(id)) {
        item->info->Elapsed = text;
    }
}

// Returns false for an unknown worker id. Page index + 1 is deleted because page 0 is the task
// page; pages change only while this task is shown.
bool TTaskTeam::RemoveWorker(Item& item, const std::string& workerId) {
    const int index = item.task->WorkerIndex(workerId);
    if (index < 0) {
        return false;
    }
    item.task->RemoveWorker(index);
    if (m_pages && m_shownTaskId == item.id) {
        m_pages->DeletePage(index + 1);
        m_pages->RefreshTabs();
    }
    return true;
}

void TTaskTeam::RemoveEndedWorkers(Item& item) {
    // A copy: RemoveWorker changes the list.
    const std::vector<TGatherTask::WorkerItem> workers = item.task->Workers();
    for (const auto& [workerId, worker] : workers) {
        if (worker->Finished()) {
            RemoveWorker(item, workerId);
        }
    }
}

void TTaskTeam::WorkerEnded(const std::string& taskId, const std::string& workerId) {
    Item* item = FindItem(taskId);
    // The task stops once its last worker is removed; an unknown worker id removes nothing and
    // stops nothing.
    if (item && RemoveWorker(*item, workerId) && item->task->Workers().empty()) {
        Stop(taskId);
    }
}

void TTaskTeam::Dispatch(const std::string& taskId, const std::string& workerId,
                         const std::string& payload, int code) {
    Item* item = FindItem(taskId);
    if (!item || m_closing) {
        return;
    }
    switch (code) {
    case LineCode::LogRestarted:
    case LineCode::LogAppended:
    case LineCode::LogCompleted:
        UpdatePages(taskId, workerId, code, payload);
        break;
    case LineCode::WorkerCreated:
        AddWorkerPage(taskId, workerId);
        break;
    case LineCode::WorkerEnded:
        WorkerEnded(taskId, workerId);
        break;
    // Seeded is the seeding thread's completion line. A task still Running is run again, now with
    // its seeded pages, and its status reposted; a task no longer Running is started, unless a
    // pause is under way.
    case LineCode::Seeded:
        if (item->info->Status == TaskStatus::Running) {
            item->task->Run();
            PostStatus(taskId, TaskStatus::Running);
        } else if (!item->task->Pausing()) {
            Start(taskId);
        }
        break;
    default:
        break;
    }
}

void TTaskTeam::FillPage(int page, const LogBook& log) {
    for (const LogEntry& entry : log.Entries()) {
        m_pages->AddRow(page, entry);
    }
}

void TTaskTeam::ShowTask(const std::string& id) {
    // Showing the task already shown does nothing. Any other id clears every page, even an unknown
    // id, which leaves the pages empty while still being recorded as shown.
    if (id == m_shownTaskId || !m_pages) {
        return;
    }
    m_pages->ClearPages();
    m_pages->RefreshTabs();
    m_shownTaskId = id;
    TGatherTask* task = FindTask(id);
    if (!task) {
        return;
    }
    m_pages->AddPage(id, TaskPageCaption);
    FillPage(0, task->TaskLog());
    // A copy: AddWorkerPage reads the list again.
    const std::vector<TGatherTask::WorkerItem> workers = task->Workers();
    for (const auto& [workerId, worker] : workers) {
        AddWorkerPage(id, workerId);
    }
    m_pages->RefreshTabs();
}

// Only for the shown task and a known worker. The new page takes the next page number, which also
// names it: with pages 0 and 1 present, the page is 2, captioned with the prefix and 2.
void TTaskTeam::AddWorkerPage(const std::string& taskId, const std::string& workerId) {
    if (!m_pages || m_shownTaskId != taskId) {
        return;
    }
    TGatherTask* task = FindTask(taskId);
    const int index = task ? task->WorkerIndex(workerId) : -1;
    if (index < 0) {
        return;
    }
    const int page = m_pages->PageCount();
    m_pages->AddPage(workerId, WorkerPagePrefix + std::to_string(page));
    FillPage(page, task->Workers()[index].second->LogLines());
    m_pages->RefreshTabs();
}

void TTaskTeam::UpdatePages(const std::string& taskId, const std::string& workerId, int code,
                            const std::string& payload) {
    if (!m_pages || m_shownTaskId != taskId) {
        return;
    }
    TGatherTask* task = FindTask(taskId);
    // Worker id "0" marks a line of the task itself; a line whose worker or page is not found is
    // dropped.
    const bool ofTask = workerId == "0";
    const int workerIndex = ofTask ? -1 : task->WorkerIndex(workerId);
    if (!ofTask && workerIndex < 0) {
        return;
    }
    const LogBook& log = ofTask ? task->TaskLog() : task->Workers()[workerIndex].second->LogLines();
    const int page = m_pages->PageIndex(ofTask ? taskId : workerId);
    if (page < 0) {
        return;
    }
    // LogRestarted rebuilds the page from the whole log, LogAppended adds the entry named by the
    // payload, and any other code (LogCompleted here) replaces the page's last message with the
    // log's last one.
    if (code == LineCode::LogRestarted) {
        m_pages->ClearRows(page);
        FillPage(page, log);
    } else if (code == LineCode::LogAppended) {
        m_pages->AddRow(page, log.Named(payload));
    } else {
        m_pages->SetLastMessage(page, log.Last().second);
    }
}

} // namespace tarvik
