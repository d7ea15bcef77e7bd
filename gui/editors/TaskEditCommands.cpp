// Opening the task editor for the main window's NewTask and EditTask.
#include "TaskEditCommands.h"

#include "ResultDatabase.h"
#include "TTaskEditFrm.h"

namespace tarvik {

bool TaskEditCommands::NewTaskExecute(TTaskEditFrm& editor) {
    editor.SetIsNewTask(true);
    return editor.exec() == QDialog::Accepted;
}

bool TaskEditCommands::EditTaskExecute(
    TTaskEditFrm& editor, const std::string& appPath, const std::string& taskId,
    const std::function<void(const std::string&)>& removeFromTeam, const std::string& databaseUrl) {
    editor.SetIsNewTask(false);
    editor.SetEditedTaskId(std::stoi(taskId));
    if (editor.exec() != QDialog::Accepted) {
        return false;
    }
    if (removeFromTeam) {
        removeFromTeam(taskId);
    }
    ResultDatabase::Delete(appPath, taskId, databaseUrl);
    return true;
}

} // namespace tarvik
