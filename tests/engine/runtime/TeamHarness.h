// One task team on the test's main thread with a channel, the line handler and a view that
// records every line, for end-to-end runs against the loopback site.
#pragma once

#include "AppSettings.h"
#include "ProgressChannel.h"
#include "ProgressLineHandler.h"
#include "TTaskTeam.h"
#include "TaskRowView.h"
#include "TestApp.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::test {

class TeamHarness final : public TaskRowView {
public:
    explicit TeamHarness(TestApp& app, int maxRunTasks = 5, int maxTaskThreads = 3);
    ~TeamHarness() override;

    // Loads the task from the main database and registers it.
    TTaskInfo& Add(const std::string& id);
    TGatherTask& Task(const std::string& id) { return *team.FindTask(id); }
    // Handles lines until done() holds; false after a generous time limit.
    bool WaitFor(const std::function<bool()>& done);
    // Handles whatever lines come during this time.
    void HandleLinesFor(std::chrono::milliseconds time);
    // Until none of the tasks runs or waits.
    bool WaitSettled(const std::vector<std::string>& ids);
    // The messages of the task's log, oldest first.
    std::vector<std::string> LogMessages(const std::string& id);
    // Handled lines with this code.
    std::vector<std::string> LinesWithCode(int code) const;

    void StatusChanged(const std::string&, int) override {}
    void ProgressChanged(const std::string&, const std::string&) override {}
    void RecordCountChanged(const std::string&, const std::string&) override {}
    void CreationFailed(const std::string& taskId) override { failures.push_back(taskId); }
    void RunningElsewhere(const std::string& taskId, long holder) override {
        elsewhere.emplace_back(taskId, holder);
    }
    void DatabaseDamaged(const std::string& taskId, const std::string& message) override {
        damaged.emplace_back(taskId, message);
    }
    void TaskFaulted(const std::string& taskId, const std::string& message) override {
        faults.emplace_back(taskId, message);
    }
    void LineHandled() override {}

    TestApp& app;
    AppSettings settings;
    ProgressChannel channel;
    TTaskTeam team;
    ProgressLineHandler handler;
    std::vector<std::string> lines;
    std::vector<std::chrono::steady_clock::time_point> lineTimes; // when each line was handled
    std::vector<std::string> failures;
    std::vector<std::pair<std::string, long>> elsewhere;
    std::vector<std::pair<std::string, std::string>> damaged;
    std::vector<std::pair<std::string, std::string>> faults; // task id, message
};

} // namespace tarvik::test
