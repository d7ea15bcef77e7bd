// Starts the tasks whose timed run has come, through the task team and so through its waiting
// queue (Max_Run_Tasks), for the desktop program's timer and for "tarvik-cli due".
#pragma once

#include "Schedule.h"

#include <functional>
#include <string>
#include <vector>

namespace tarvik {

class DbConnection;
class TTaskTeam;

class ScheduleRunner final {
public:
    using Clock = std::function<LocalMinute()>;

    // clock: the time in the user's zone; tests pass their own.
    ScheduleRunner(TTaskTeam& team, std::string appPath, Clock clock = &Schedule::Now);

    // Every task whose time has come: its last timed run becomes now (stored at once, so a
    // restart keeps it), and unless it runs or waits already it starts, or updates, as its
    // schedule says; a task not yet in the team joins it. Returns the ids it started. A team
    // on a server leaves out the updates (RunsOnServer), which stay due.
    std::vector<std::string> StartDue(DbConnection& mainDb);
    // Whether a timed run can run on a server, which gathers a task together with other
    // processes: a start can, an update (which empties the page list) cannot.
    static bool RunsOnServer(const Schedule& schedule) { return !schedule.update; }

private:
    TTaskTeam& m_team;
    std::string m_appPath;
    Clock m_clock;
};

} // namespace tarvik
