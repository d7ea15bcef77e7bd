// The task list's side of the handling of progress lines: what the main window shows in a
// task's row, and what the headless runner prints instead.
#pragma once

#include <string>

namespace tarvik {

class TaskRowView {
public:
    virtual ~TaskRowView() = default;
    virtual void StatusChanged(const std::string& taskId, int status) = 0;
    virtual void ProgressChanged(const std::string& taskId, const std::string& progress) = 0;
    virtual void RecordCountChanged(const std::string& taskId, const std::string& count) = 0;
    // Making the task's result database failed; the task has been stopped already.
    virtual void CreationFailed(const std::string& taskId) = 0;
    // The run was refused because another process runs the task (holder: its process id, -1
    // unknown), or because its result database is damaged (message: what happened to the file
    // and what to do); the task has been stopped already.
    virtual void RunningElsewhere(const std::string& taskId, long holder) = 0;
    virtual void DatabaseDamaged(const std::string& taskId, const std::string& message) = 0;
    // The run ended on a storage fault and the task paused (stopped, not finished); message
    // says what failed, in which folder, and what to do.
    virtual void TaskFaulted(const std::string& taskId, const std::string& message) = 0;
    // After every line taken from the channel, handled or dropped.
    virtual void LineHandled() = 0;
};

} // namespace tarvik
