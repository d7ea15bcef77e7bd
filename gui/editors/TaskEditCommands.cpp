// Opening the task editor for the main window's NewTask and EditTask.
#include "TaskEditCommands.h"

#include "DbError.h"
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
    // Saving throws the gathered records away: the editor asks first, naming their number.
    std::int64_t records = 0;
    try {
        records = ResultDatabase::CountTaskRecords(appPath, taskId, databaseUrl);
    } catch (const DbError&) {
        records = 0; // a damaged or unreadable file: nothing can be counted, nothing to ask for
    }
    editor.SetRecordsToDiscard(records);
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
