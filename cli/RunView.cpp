// Log lines and the live status line of a run.
#include "RunView.h"

#include "TGatherThread.h"
#include "TTaskTeam.h"
#include "TextSplit.h"

#include <cstdio>

namespace tarvik {

namespace {
constexpr const char* CreationFailedMessage = "创建数据库文件失败，请联系软件开发商！";
constexpr const char* ClearLine = "\r\033[K";
constexpr int SecondsPerMinute = 60;
constexpr int MinutesPerHour = 60;

// "h:m:s" one second later, carried as the task list's timer does.
std::string NextElapsed(const std::string& elapsed) {
    const std::vector<std::string> parts = SplitText(elapsed, ":");
    int h = parts.size() > 0 ? std::atoi(parts[0].c_str()) : 0;
    int m = parts.size() > 1 ? std::atoi(parts[1].c_str()) : 0;
    int s = (parts.size() > 2 ? std::atoi(parts[2].c_str()) : 0) + 1;
    if (s == SecondsPerMinute) {
        s = 0;
        if (++m == MinutesPerHour) {
            m = 0;
            ++h;
        }
    }
    return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s);
}
} // namespace

RunView::RunView(TTaskTeam& team, std::vector<std::string> taskIds, bool live)
    : m_team(team), m_taskIds(std::move(taskIds)), m_live(live) {}

void RunView::PrintLine(const std::string& text) {
    if (m_liveShown) {
        std::fputs(ClearLine, stderr);
        m_liveShown = false;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    Redraw();
}

void RunView::Redraw() {
    if (!m_live) {
        return;
    }
    std::string status;
    for (const std::string& id : m_taskIds) {
        if (TGatherTask* task = m_team.FindTask(id)) {
            const TTaskInfo& info = task->Info();
            if (!status.empty()) {
                status += " | ";
            }
            status += "[" + id + "] " + std::to_string(info.RecordCount.load()) + "条 " +
                      info.Progress + "% " + info.Elapsed;
        }
    }
    std::fprintf(stderr, "%s%s", ClearLine, status.c_str());
    std::fflush(stderr);
    m_liveShown = true;
}

void RunView::Finish() {
    if (m_liveShown) {
        std::fputs("\n", stderr);
        m_liveShown = false;
    }
}

void RunView::PrintLogEntry(const std::string& line) {
    const std::vector<std::string> fields = SplitText(line, "|");
    if (fields.size() < 3 || (fields[2] != "0" && fields[2] != "1" && fields[2] != "2")) {
        return;
    }
    TGatherTask* task = m_team.FindTask(fields[0]);
    if (!task) {
        return;
    }
    LogEntry entry;
    std::string who = "[" + fields[0];
    if (fields[1] == "0") {
        entry = task->TaskLog().Last();
    } else {
        const int index = task->WorkerIndex(fields[1]);
        if (index < 0) {
            return;
        }
        entry = task->Workers()[index].second->LogLines().Last();
        who += ":" + fields[1];
    }
    PrintLine(who + "] " + entry.first + " " + entry.second);
}

void RunView::Tick() {
    for (const std::string& id : m_taskIds) {
        TGatherTask* task = m_team.FindTask(id);
        if (task && task->Info().Status == TaskStatus::Running) {
            m_team.SetElapsed(id, NextElapsed(task->Info().Elapsed));
        }
    }
    Redraw();
}

void RunView::StatusChanged(const std::string&, int) {
    Redraw();
}

void RunView::ProgressChanged(const std::string&, const std::string&) {}

void RunView::RecordCountChanged(const std::string&, const std::string&) {}

void RunView::CreationFailed(const std::string& taskId) {
    m_creationFailed = true;
    PrintLine(std::string(CreationFailedMessage) + " (" + taskId + ")");
}

} // namespace tarvik
