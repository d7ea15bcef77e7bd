// Routing one progress line.
#include "ProgressLineHandler.h"

#include "LineCodes.h"
#include "TTaskTeam.h"
#include "TaskRowView.h"
#include "TextSplit.h"

#include <charconv>

namespace tarvik {

namespace {
constexpr std::size_t LineFields = 4;

bool ParseNumber(const std::string& text, int& value) {
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return error == std::errc() && end == last && !text.empty();
}
} // namespace

ProgressLineHandler::ProgressLineHandler(TTaskTeam& team, TaskRowView& view)
    : m_team(team), m_view(view) {}

void ProgressLineHandler::Handle(const std::string& line) {
    const std::vector<std::string> fields = SplitText(line, "|");
    int code = 0;
    if (fields.size() >= LineFields && ParseNumber(fields[2], code)) {
        const std::string& taskId = fields[0];
        const std::string& payload = fields[3];
        switch (code) {
        case LineCode::Status: {
            int status = 0;
            ParseNumber(payload, status);
            m_view.StatusChanged(taskId, status);
            break;
        }
        case LineCode::Progress:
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
        default:
            m_team.Dispatch(taskId, fields[1], payload, code);
            break;
        }
    }
    m_view.LineHandled();
}

} // namespace tarvik
