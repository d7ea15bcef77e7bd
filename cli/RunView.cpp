// Log lines and the live status line of a run.
#include "RunView.h"

#include "LineCodes.h"
#include "ProgressChannel.h"
#include "SystemText.h"
#include "TGatherThread.h"
#include "TTaskTeam.h"
#include "TextSplit.h"

#include <charconv>
#include <cstdio>

namespace tarvik {

namespace {
constexpr const char* CreationFailedMessage = "创建数据库文件失败，请联系软件开发商！";
constexpr const char* ClearLine = "\r\033[K";

// Whether a line's code says that a task's or a worker's log changed.
bool IsLogCode(std::string_view text) {
    int code = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    return error == std::errc() && end == text.data() + text.size() &&
           (code == LineCode::LogRestarted || code == LineCode::LogAppended ||
            code == LineCode::LogCompleted);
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
    if (fields.size() < 3 || !IsLogCode(fields[2])) {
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

void RunView::HandlingFailed(const std::string& what) {
    PrintLine(ProgressChannel::HandlingFailedText(what));
}

} // namespace tarvik
