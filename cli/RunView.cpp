// Log lines and the live progress lines of a run.
#include "RunView.h"

#include "LineCodes.h"
#include "ProgressChannel.h"
#include "SystemText.h"
#include "TGatherThread.h"
#include "TTaskTeam.h"

#include <cstdio>

namespace tarvik {

namespace {
// Lines wider than the terminal are cut by it instead of wrapping, so that the cursor
// movements of the next redraw still find the first progress line.
constexpr const char* WrapOff = "\033[?7l";
// Sent after each draw so log lines printed between draws wrap normally again.
constexpr const char* WrapOn = "\033[?7h";

// Only these three codes announce a log entry; PrintLogEntry ignores every other line.
bool IsLogCode(int code) {
    return code == LineCode::LogRestarted || code == LineCode::LogAppended ||
           code == LineCode::LogCompleted;
}

// Every status other than the three named ones is shown with the stopped word.
const char* StatusWord(int status) {
    switch (status) {
    case TaskStatus::Running:
        return "运行";
    case TaskStatus::Waiting:
        return "等待";
    case TaskStatus::Finished:
        return "完成";
    default:
        return "停止";
    }
}

// "h:m:s" as the running time is written, the hours without bound.
std::string Duration(std::int64_t seconds) {
    // Fields are not zero-padded: 3725 seconds gives "1:2:5".
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%lld:%lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}
} // namespace

// m_flush is single-shot with interval 0, so it fires once control is back in the event loop. All
// text gathered in that wake-up then goes out in one write.
RunView::RunView(TTaskTeam& team, std::vector<std::string> taskIds, bool live, bool logLines)
    : m_team(team), m_taskIds(std::move(taskIds)), m_live(live), m_logLines(logLines) {
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    QObject::connect(&m_flush, &QTimer::timeout, [this] { Flush(); });
}

// Text gathered after the last event-loop turn would otherwise be lost.
RunView::~RunView() {
    Flush();
}

// Stopping the timer keeps a pending zero-delay shot from firing again after an early flush.
void RunView::Flush() {
    m_flush.stop();
    if (m_out.empty()) {
        return;
    }
    std::fwrite(m_out.data(), 1, m_out.size(), stderr);
    std::fflush(stderr);
    m_out.clear();
}

// Moves the cursor to the start of the first progress line and clears to the end of the screen.
// With 3 lines shown it appends "\r\033[2A\033[J". This relies on Draw leaving the cursor on the
// last progress line, with no newline after it.
void RunView::Erase() {
    if (m_shownLines == 0) {
        return;
    }
    m_out += '\r';
    if (m_shownLines > 1) {
        m_out += "\033[" + std::to_string(m_shownLines - 1) + "A";
    }
    m_out += "\033[J";
    m_shownLines = 0;
}

// The progress lines are erased, not redrawn: they reappear at the next Redraw or Finish.
void RunView::PrintLine(std::string_view text) {
    Erase();
    m_out += text;
    EndLine();
}

// The timer is only started when idle, so many lines in one wake-up share a single write.
void RunView::EndLine() {
    m_out += '\n';
    if (!m_flush.isActive()) {
        m_flush.start();
    }
}

// The rate is records gained since this run first saw the task running, divided by seconds since
// then, or "-" under one second. The remaining time is seconds per page this run times pages left.
// Example: 30 s, 10 pages then and 20 now, 50 in total: 30*30/10 = 90 s, shown as "0:1:30".
std::string RunView::ProgressLineOf(const std::string& taskId) {
    TGatherTask* task = m_team.FindTask(taskId);
    const TTaskInfo& info = task->Info();
    const std::int32_t records = info.RecordCount.load();
    const std::size_t pages = task->PagesTaken();
    const std::size_t total = task->PageCount();
    std::string line = "[" + taskId + "] " + StatusWord(info.Status) + " 记录 " +
                       std::to_string(records) + " 条 | 页 " + std::to_string(pages) + "/" +
                       std::to_string(total) + " | ";
    // A task this view never saw Running has no start entry, so seconds stay 0 and the rate shows
    // "-".
    const auto start = m_starts.find(taskId);
    const double seconds =
        start == m_starts.end()
            ? 0.0
            : std::chrono::duration<double>(std::chrono::steady_clock::now() - start->second.at)
                  .count();
    char rate[32] = "-";
    if (seconds >= 1.0) {
        std::snprintf(rate, sizeof rate, "%.1f", (records - start->second.records) / seconds);
    }
    line += std::string(rate) + " 条/秒 | 用时 " + info.Elapsed + " | 剩余 ";
    const std::size_t pagesThisRun =
        start == m_starts.end() || pages < start->second.pages ? 0 : pages - start->second.pages;
    // A finished task, or one with every page taken, shows "0:0:0".
    if (info.Status == TaskStatus::Finished || (total > 0 && pages == total)) {
        line += Duration(0);
    } else if (pagesThisRun > 0 && info.Status == TaskStatus::Running) {
        line += Duration(static_cast<std::int64_t>(seconds * (total - pages) / pagesThisRun));
    } else {
        line += "-";
    }
    return line;
}

// Does nothing unless live. Unless allTasks is set, only running or waiting tasks get a line. The
// lines are joined with no final newline so the cursor stays on the last one, and they are flushed
// at once.
void RunView::Draw(bool allTasks) {
    if (!m_live) {
        return;
    }
    std::vector<std::string> lines;
    for (const std::string& id : m_taskIds) {
        TGatherTask* task = m_team.FindTask(id);
        if (task && (allTasks || task->Info().Status == TaskStatus::Running ||
                     task->Info().Status == TaskStatus::Waiting)) {
            lines.push_back(ProgressLineOf(id));
        }
    }
    Erase();
    m_out += WrapOff;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            m_out += '\n';
        }
        m_out += lines[i];
    }
    m_out += WrapOn;
    Flush();
    // Set after the write so the next Erase knows how many lines to move up over.
    m_shownLines = static_cast<int>(lines.size());
}

void RunView::Redraw() {
    Draw(false);
}

// A newline after the last line, with m_shownLines reset, keeps these lines from being erased and
// starts later output on a clean line. When not live, nothing is drawn and only the flush happens.
void RunView::Finish() {
    Draw(true);
    if (m_shownLines > 0) {
        m_out += '\n';
        m_shownLines = 0;
    }
    Flush();
}

// Worker id "0" means the task's own log; any other worker id is looked up, and an unknown worker
// or task drops the line. Entries from one visit end with a single EndLine.
void RunView::PrintLogEntry(const std::string& line) {
    LineFields fields;
    if (!m_logLines || !ReadProgressLine(line, fields) || !IsLogCode(fields.code)) {
        return;
    }
    const std::string taskId(fields.taskId);
    TGatherTask* task = m_team.FindTask(taskId);
    if (!task) {
        return;
    }
    const LogBook* log = &task->TaskLog();
    // The prefix is "[3]" for task 3's own log and "[3:2]" for its worker 2.
    const bool ofTask = fields.workerId == "0";
    if (!ofTask) {
        const int index = task->WorkerIndex(std::string(fields.workerId));
        if (index < 0) {
            return;
        }
        log = &task->Workers()[index].second->LogLines();
    }
    Erase();
    log->VisitNamed(fields.payload, [&](std::string_view time, std::string_view message) {
        m_out += '[';
        m_out += fields.taskId;
        if (!ofTask) {
            m_out += ':';
            m_out += fields.workerId;
        }
        m_out += "] ";
        m_out += time;
        m_out += ' ';
        m_out += message;
    });
    EndLine();
}

// Elapsed goes up through the team rather than directly, one NextElapsed step per tick, and only
// for running tasks.
void RunView::Tick() {
    for (const std::string& id : m_taskIds) {
        TGatherTask* task = m_team.FindTask(id);
        if (task && task->Info().Status == TaskStatus::Running) {
            m_team.SetElapsed(id, NextElapsed(task->Info().Elapsed));
        }
    }
}

// The start point is recorded at the first Running this view sees and never replaced, so rates
// cover the whole run, waits included. Running or Waiting clears the told mark so a later end is
// told again. An end with a fault is only marked, since TaskFaulted prints it. Otherwise
// insert().second lets each end reason be printed once, however many status lines repeat it.
void RunView::StatusChanged(const std::string& taskId, int status) {
    TGatherTask* task = m_team.FindTask(taskId);
    if (status == TaskStatus::Running && task && !m_starts.contains(taskId)) {
        m_starts[taskId] = {std::chrono::steady_clock::now(), task->Info().RecordCount.load(),
                            task->PagesTaken()};
    }
    if (status == TaskStatus::Running || status == TaskStatus::Waiting) {
        m_endsTold.erase(taskId);
    } else if (task && !task->Info().EndReason.empty() && !task->Info().FaultMessage.empty()) {
        m_endsTold.insert(taskId); // the fault is told by TaskFaulted
    } else if (task && !task->Info().EndReason.empty() && m_endsTold.insert(taskId).second) {
        // Why the task ended, whether or not the log lines are shown.
        PrintLine("任务 " + taskId + "：" + task->Info().EndReason);
    }
}

// Nothing to do: ProgressLineOf reads the counts straight from the task at each redraw.
void RunView::ProgressChanged(const std::string&, const std::string&) {}

void RunView::RecordCountChanged(const std::string&, const std::string&) {}

// When a fault message exists, the flag stays unset, so the exit code comes from m_faulted
// instead.
void RunView::CreationFailed(const std::string& taskId) {
    if (TGatherTask* task = m_team.FindTask(taskId); task && !task->Info().FaultMessage.empty()) {
        return; // the fault that made it fail was said (TaskFaulted)
    }
    m_creationFailed = true; // why was told with the task's end
}

// A holder of 0 or below is printed with the unknown word instead of a process id.
void RunView::RunningElsewhere(const std::string& taskId, long holder) {
    m_runningElsewhere = true;
    PrintLine("tarvik-cli: 任务 " + taskId + " 正在由另一个进程运行（进程号 " +
              (holder > 0 ? std::to_string(holder) : std::string("未知")) + "），已跳过");
}

void RunView::DatabaseDamaged(const std::string&, const std::string& message) {
    m_databaseDamaged = true;
    PrintLine("tarvik-cli: " + message);
}

void RunView::TaskFaulted(const std::string& taskId, const std::string& message) {
    m_faulted = true;
    PrintLine("任务 " + taskId + "：" + message);
}

// Printed like any other line, so it also clears and later restores the progress lines.
void RunView::HandlingFailed(const std::string& what) {
    PrintLine(ProgressChannel::HandlingFailedText(what));
}

} // namespace tarvik
