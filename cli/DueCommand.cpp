// Timed runs without the desktop program: the tasks whose time has come run as "run" runs them.
#include "DueCommand.h"

#include "RunCommand.h"
#include "Schedule.h"
#include "ScheduleRunner.h"
#include "ScheduleStore.h"

namespace tarvik {

std::string DueCommand::Help() const {
    return "Usage: tarvik-cli due\n"
           "Runs, once, every task whose timed run (定时运行 in the task editor) has come:\n"
           "every N minutes after its last timed run, or daily at its time (on its weekdays);\n"
           "a time missed while nothing ran is caught up once. Each runs as its schedule says,\n"
           "开始 (as 'run ID') or 增量更新 (as 'run ID --update'), under Max_Run_Tasks, and\n"
           "the start is stored as its last timed run. Prints nothing when no task is due.\n"
           "Call it every minute or every few minutes, from cron:\n"
           "  */5 * * * *  /opt/tarvik/tarvik-cli due >> $HOME/tarvik-due.log 2>&1\n"
           "or from a systemd timer (see the help page). The desktop program starts the same\n"
           "tasks itself while it runs; a task already running is not started twice.\n"
           "Exit status: as 'run'; 0 also when nothing was due.\n";
}

int DueCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (!args.empty()) {
        return UsageError("due takes no arguments");
    }
    // One clock reading for choosing and for starting, so that both see the same tasks due.
    const LocalMinute now = Schedule::Now();
    std::vector<std::string> due;
    const int read = WithMainDb(appPath, [&](DbConnection& mainDb) {
        for (const ScheduledTask& timed : ScheduleStore::ReadAll(mainDb)) {
            if (timed.schedule.Due(timed.lastRun, now)) {
                due.push_back(timed.taskId);
            }
        }
        return ExitCode::Ok;
    });
    if (read != ExitCode::Ok || due.empty()) {
        return read;
    }
    return RunCommand::RunTasks(due, appPath, [&](TTaskTeam& team, DbConnection& mainDb) {
        ScheduleRunner(team, appPath, [now] { return now; }).StartDue(mainDb);
    });
}

} // namespace tarvik
