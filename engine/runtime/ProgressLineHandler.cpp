// Routing one progress line.
#include "ProgressLineHandler.h"

#include "LineCodes.h"
#include "SystemText.h"
#include "TTaskTeam.h"
#include "TaskRowView.h"

#include <charconv>

namespace tarvik {

ProgressLineHandler::ProgressLineHandler(TTaskTeam& team, TaskRowView& view)
    : m_team(team), m_view(view) {}

void ProgressLineHandler::Handle(const std::string& line) {
    LineFields fields;
    // A line that does not read as a progress line is dropped here, yet the view is still told
    // below that a line was handled.
    if (ReadProgressLine(line, fields)) {
        const std::string taskId(fields.taskId);
        const std::string payload(fields.payload);
        switch (fields.code) {
        case LineCode::Status: {
            int status = 0;
            // A payload that is not a number leaves the status at 0.
            std::from_chars(payload.data(), payload.data() + payload.size(), status);
            m_view.StatusChanged(taskId, status);
            break;
        }
        case LineCode::Progress:
            // The progress is kept on the task's info only while the team still holds the task;
            // the view gets it either way.
            if (TGatherTask* task = m_team.FindTask(taskId)) {
                task->Info().Progress = payload;
            }
            m_view.ProgressChanged(taskId, payload);
            break;
        case LineCode::RecordCount:
            m_view.RecordCountChanged(taskId, payload);
            break;
        case LineCode::CreationFailed:
            m_team.Stop(taskId);
            m_view.CreationFailed(taskId);
            break;
        case LineCode::RunningElsewhere: {
            // The holder's process id stays -1 when the payload holds no number.
            long holder = -1;
            std::from_chars(payload.data(), payload.data() + payload.size(), holder);
            m_team.Stop(taskId);
            m_view.RunningElsewhere(taskId, holder);
            break;
        }
        case LineCode::NothingToRun:
            m_team.Stop(taskId);
            break;
        case LineCode::DatabaseDamaged:
            m_team.Stop(taskId);
            m_view.DatabaseDamaged(taskId, payload);
            break;
        case LineCode::TaskFault:
            // The line carries no text: the message is read from the task's FaultMessage, which
            // TGatherTask::Stop sets before it writes this line.
            if (TGatherTask* task = m_team.FindTask(taskId)) {
                m_view.TaskFaulted(taskId, task->Info().FaultMessage);
            }
            break;
        default:
            // Every other code, including the workers' own, goes to the team together with the
            // worker id.
            m_team.Dispatch(taskId, std::string(fields.workerId), payload, fields.code);
            break;
        }
    }
    // Runs for every line, dropped ones included.
    m_view.LineHandled();
}

} // namespace tarvik
