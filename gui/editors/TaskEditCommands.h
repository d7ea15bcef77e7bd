// The main window's task commands that open the task editor: a new task, and the edit of a
// task, after which the data gathered under the old definition are discarded.
#pragma once

#include <functional>
#include <string>

namespace tarvik {

class TTaskEditFrm;

class TaskEditCommands final {
public:
    // Shows the editor for a new task; true when a task was stored (reload the list then).
    static bool NewTaskExecute(TTaskEditFrm& editor);
    // Shows the editor for the task, which asks before saving when the task holds records; when it
    // stored the task, removeFromTeam(taskId) lets the
    // task team drop the task, and AppPath + "data/Task_<id>.mdb" is deleted (with a server URL,
    // the task's tables on the server are dropped). True when stored.
    static bool EditTaskExecute(TTaskEditFrm& editor, const std::string& appPath,
                                const std::string& taskId,
                                const std::function<void(const std::string&)>& removeFromTeam,
                                const std::string& databaseUrl = {});
};

} // namespace tarvik
