// The handler of the progress channel: status, progress, record counts and creation failures
// go to the task list's view, every other line to the task team.
#pragma once

#include <string>

namespace tarvik {

class TTaskTeam;
class TaskRowView;

class ProgressLineHandler final {
public:
    ProgressLineHandler(TTaskTeam& team, TaskRowView& view);
    // One line: a line with fewer than four fields or a code that is no number is dropped.
    void Handle(const std::string& line);

private:
    TTaskTeam& m_team;
    TaskRowView& m_view;
};

} // namespace tarvik
