// What `tarvik-cli run` shows instead of the task list: on a terminal one progress line per
// running task, redrawn by a timer; task and worker log lines on stderr when asked for with
// --verbose, and always when stderr is not a terminal.
#pragma once

#include "TaskRowView.h"

#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvik {

class TTaskTeam;

class RunView final : public TaskRowView {
public:
    // live: the progress lines are drawn (stderr is a terminal); logLines: log entries are printed.
    RunView(TTaskTeam& team, std::vector<std::string> taskIds, bool live, bool logLines);
    // Writes what is still gathered.
    ~RunView() override;
    RunView(const RunView&) = delete;
    RunView& operator=(const RunView&) = delete;

    // Prints the log entry a code 0, 1 or 2 line announces.
    void PrintLogEntry(const std::string& line);
    // The timer tick: one second more for every running task.
    void Tick();
    // Draws the progress lines anew; the caller's timer sets how often.
    void Redraw();
    // The last progress lines of every task stay; what follows starts on a clean line.
    void Finish();

    bool CreationFailedSeen() const { return m_creationFailed; }
    bool RunningElsewhereSeen() const { return m_runningElsewhere; }
    bool DatabaseDamagedSeen() const { return m_databaseDamaged; }
    bool FaultSeen() const { return m_faulted; }

    void StatusChanged(const std::string& taskId, int status) override;
    void ProgressChanged(const std::string& taskId, const std::string& progress) override;
    void RecordCountChanged(const std::string& taskId, const std::string& count) override;
    void CreationFailed(const std::string& taskId) override;
    void RunningElsewhere(const std::string& taskId, long holder) override;
    void DatabaseDamaged(const std::string& taskId, const std::string& message) override;
    void TaskFaulted(const std::string& taskId, const std::string& message) override;
    void LineHandled() override {}
    // A line whose handling threw: the error is printed and the run goes on.
    void HandlingFailed(const std::string& what);

private:
    // Where a task stood when this run started it, for its rates.
    struct RunStart {
        std::chrono::steady_clock::time_point at;
        std::int32_t records = 0;
        std::size_t pages = 0;
    };

    // What goes to stderr is gathered and written at once when control is back in the event
    // loop (the lines of one wake-up of the channel), before a redraw and at the end: a run
    // prints a line per record.
    void PrintLine(std::string_view text);
    void EndLine();
    void Flush();
    void Erase();
    void Draw(bool allTasks);
    std::string ProgressLineOf(const std::string& taskId);

    TTaskTeam& m_team;
    std::vector<std::string> m_taskIds;
    bool m_live;
    bool m_logLines;
    int m_shownLines = 0;
    bool m_creationFailed = false;
    bool m_runningElsewhere = false;
    bool m_databaseDamaged = false;
    bool m_faulted = false;
    std::map<std::string, RunStart> m_starts;
    // Tasks whose end has been told since they last ran: an end is told once, whatever status
    // lines repeat it.
    std::set<std::string> m_endsTold;
    std::string m_out; // not written yet
    QTimer m_flush;
};

} // namespace tarvik
