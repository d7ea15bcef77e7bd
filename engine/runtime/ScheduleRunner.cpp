// Timed runs of the tasks.
#include "ScheduleRunner.h"

#include "ScheduleStore.h"
#include "TTaskTeam.h"
#include "TaskInfoLoader.h"

namespace tarvik {

ScheduleRunner::ScheduleRunner(TTaskTeam& team, std::string appPath, Clock clock)
    : m_team(team), m_appPath(std::move(appPath)), m_clock(std::move(clock)) {}

std::vector<std::string> ScheduleRunner::StartDue(DbConnection& mainDb) {
    const LocalMinute now = m_clock();
    std::vector<std::string> started;
    for (const ScheduledTask& timed : ScheduleStore::ReadAll(mainDb)) {
        if (!timed.schedule.Due(timed.lastRun, now) ||
            (m_team.OnServer() && !RunsOnServer(timed.schedule))) {
            continue;
        }
        if (!m_team.FindTask(timed.taskId)) {
            auto info = TaskInfoLoader::Load(mainDb, timed.taskId, m_appPath);
            if (!info) {
                continue;
            }
            m_team.AddTask(std::move(info));
        }
        // The turn is spent also when the task already runs: it is not started twice, and
        // does not start again the moment it ends.
        ScheduleStore::SetLastRun(mainDb, timed.taskId, now);
        const int status = m_team.FindTask(timed.taskId)->Info().Status;
        if (status == TaskStatus::Running || status == TaskStatus::Waiting) {
            continue;
        }
        if (timed.schedule.update) {
            m_team.StartUpdate(timed.taskId);
        } else {
            m_team.Start(timed.taskId);
        }
        started.push_back(timed.taskId);
    }
    return started;
}

} // namespace tarvik
