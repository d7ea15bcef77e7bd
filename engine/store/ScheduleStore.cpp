// The statements of the tasks' timed runs.
#include "ScheduleStore.h"

#include "DbConnection.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "TaskOptions.h"

namespace tarvik {

// The `schedule` row is parsed first. When it is missing or does not parse, Schedule's default
// value comes back and the action row is never read.
Schedule ScheduleStore::Read(DbConnection& connection, const std::string& taskId) {
    std::optional<Schedule> schedule =
        Schedule::Parse(TaskOptions::Read(connection, taskId, ScheduleName));
    if (!schedule) {
        return {};
    }
    // The update flag is kept in its own row and must equal "update" exactly. Any other text, the
    // empty text included, leaves it false.
    schedule->update = TaskOptions::Read(connection, taskId, ActionName) == "update";
    return *schedule;
}

void ScheduleStore::Write(DbConnection& connection, const std::string& taskId,
                          const Schedule& schedule) {
    const bool on = schedule.kind != Schedule::Kind::Off;
    // Commit is reached only after all the writes have returned, so an exception from any write
    // skips it.
    DbTransaction transaction(connection);
    TaskOptions::Write(connection, taskId, ScheduleName, schedule.Text());
    TaskOptions::Write(connection, taskId, ActionName, on ? schedule.ActionText() : "");
    if (!on) {
        // Switching a schedule off also clears its last run, so a schedule switched on later
        // starts with no last run.
        TaskOptions::Write(connection, taskId, LastRunName, "");
    }
    transaction.Commit();
}

std::optional<LocalMinute> ScheduleStore::LastRun(DbConnection& connection,
                                                  const std::string& taskId) {
    return Schedule::ParseTime(TaskOptions::Read(connection, taskId, LastRunName));
}

void ScheduleStore::SetLastRun(DbConnection& connection, const std::string& taskId,
                               LocalMinute time) {
    TaskOptions::Write(connection, taskId, LastRunName, Schedule::FormatTime(time));
}

std::vector<ScheduledTask> ScheduleStore::ReadAll(DbConnection& connection) {
    std::vector<std::string> ids;
    try {
        // The query lives only inside the try block. It is closed before the loop below, where
        // Read and LastRun issue statements of their own on the same connection.
        const auto query = connection.OpenQuery(
            "Select o.tid From taskopts o, tasklib t where o.tid = t.id and not t.bDeleted and "
            "o.name = 'schedule' order by o.tid");
        for (; !query->Eof(); query->Next()) {
            ids.push_back(query->Text("tid"));
        }
    } catch (const DbError&) {
        return {}; // a main database from before the settings table: nothing is timed
    }
    std::vector<ScheduledTask> tasks;
    for (const std::string& id : ids) {
        const Schedule schedule = Read(connection, id);
        // An id whose Read gives Off is left out of the result, along with its last run.
        if (schedule.kind != Schedule::Kind::Off) {
            tasks.push_back({id, schedule, LastRun(connection, id)});
        }
    }
    return tasks;
}

std::string ScheduleStore::NextRunText(DbConnection& connection, const std::string& taskId,
                                       LocalMinute now) {
    return NextRunText(TaskOptions::ReadAll(connection, taskId), now);
}

std::string ScheduleStore::NextRunText(const TaskOptions::Values& options, LocalMinute now) {
    // This mirrors Read, but over values already loaded, so one TaskOptions::ReadAll serves all
    // three names without further statements.
    std::optional<Schedule> schedule = Schedule::Parse(TaskOptions::Find(options, ScheduleName));
    if (!schedule) {
        return {};
    }
    schedule->update = TaskOptions::Find(options, ActionName) == "update";
    const std::optional<LocalMinute> next =
        schedule->NextDue(Schedule::ParseTime(TaskOptions::Find(options, LastRunName)), now);
    // When NextDue yields no time, the result is the empty text, just as for a missing schedule.
    return next ? Schedule::FormatTime(*next) : std::string();
}

} // namespace tarvik
