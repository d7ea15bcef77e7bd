// The timed runs of the tasks as rows of `taskopts`: `schedule`, `schedule_action` and
// `schedule_last` (the start of the last timed run), so that task files carry them and a
// restart of the program keeps them.
#pragma once

#include "Schedule.h"
#include "TaskOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class DbConnection;

struct ScheduledTask {
    std::string taskId;
    Schedule schedule;
    std::optional<LocalMinute> lastRun;
};

class ScheduleStore final {
public:
    static constexpr const char* ScheduleName = "schedule";
    static constexpr const char* ActionName = "schedule_action";
    static constexpr const char* LastRunName = "schedule_last";

    // Off when the task has none or its text is not understood.
    static Schedule Read(DbConnection& connection, const std::string& taskId);
    // An Off schedule removes the task's rows, its last timed run included.
    static void Write(DbConnection& connection, const std::string& taskId,
                      const Schedule& schedule);
    static std::optional<LocalMinute> LastRun(DbConnection& connection, const std::string& taskId);
    static void SetLastRun(DbConnection& connection, const std::string& taskId, LocalMinute time);
    // Every task outside the recycle bin with a schedule that is not off, in id order.
    static std::vector<ScheduledTask> ReadAll(DbConnection& connection);
    // The next due time as "2026-12-13 08:30"; "" when the task has no schedule.
    static std::string NextRunText(DbConnection& connection, const std::string& taskId,
                                   LocalMinute now);
    // The same from the task's settings read already (TaskOptions::ReadAll).
    static std::string NextRunText(const TaskOptions::Values& options, LocalMinute now);
};

} // namespace tarvik
