// What `tarvik-cli run` shows instead of the task list: task and worker log lines on stderr
// and, on a terminal, one live status line with every task's records, progress and time.
#pragma once

#include "TaskRowView.h"

#include <string>
#include <vector>

namespace tarvik {

class TTaskTeam;

class RunView final : public TaskRowView {
public:
    RunView(TTaskTeam& team, std::vector<std::string> taskIds, bool live);

    // Prints the log entry a code 0, 1 or 2 line announces.
    void PrintLogEntry(const std::string& line);
    // The timer tick: one second more for every running task.
    void Tick();
    // The live line goes; what follows starts on a clean line.
    void Finish();

    bool CreationFailedSeen() const { return m_creationFailed; }

    void StatusChanged(const std::string& taskId, int status) override;
    void ProgressChanged(const std::string& taskId, const std::string& progress) override;
    void RecordCountChanged(const std::string& taskId, const std::string& count) override;
    void CreationFailed(const std::string& taskId) override;
    void LineHandled() override {}
    // A line whose handling threw: the error is printed and the run goes on.
    void HandlingFailed(const std::string& what);

private:
    void PrintLine(const std::string& text);
    void Redraw();

    TTaskTeam& m_team;
    std::vector<std::string> m_taskIds;
    bool m_live;
    bool m_liveShown = false;
    bool m_creationFailed = false;
};

} // namespace tarvik
