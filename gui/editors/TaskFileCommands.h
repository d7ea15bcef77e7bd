// The main window's task file commands: saving the selected task to a task file, opening a
// task file as a new task and copying a task under a new name. Each reports in message boxes.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace tarvik {

class DbConnection;

class TaskFileCommands final {
public:
    static constexpr const char* SaveCaption = "保存任务到文件";
    static constexpr const char* OpenCaption = "打开任务文件";

    // Save_TaskExecute: asks for the file (ST1), then SaveToFile.
    static void Save_TaskExecute(QWidget* parent, const std::string& appPath, DbConnection& mainDb,
                                 const std::string& taskId);
    // Writes the task into a fresh copy of the template under fileName. A failed transfer
    // removes the file again and says why. True when saved.
    static bool SaveToFile(QWidget* parent, const std::string& appPath, DbConnection& mainDb,
                           const std::string& taskId, const std::string& fileName);

    // How a task that an opened file's task replaces leaves the program: out of the task team
    // first (it may be running), then with its result database (under appPath, or on the
    // server of databaseUrl). An empty removeFromTeam or appPath skips that step.
    struct Replacement {
        std::function<void(const std::string&)> removeFromTeam;
        std::string appPath;
        std::string databaseUrl;
    };

    // Open_TaskExecute: asks for the file (OT1), then OpenFile. Returns the new task's id, or
    // "" when nothing was added; the caller reloads its task list.
    static std::string Open_TaskExecute(QWidget* parent, DbConnection& mainDb,
                                        const Replacement& replacement = {});
    // Adds the file's task as a new task. A category id that names no category here becomes 0
    // ("所有任务"), so that the task is listed. A file that is not a task file adds nothing and
    // says so. When a task (not in the recycle bin) already has the file task's name, asks
    // first: 替换 deletes that task for good with its data and gives the file's task its
    // category, 都保留 names the file's task "名称 (n)" with the least free n from 2, 取消
    // adds nothing. Returns the new id or "".
    static std::string OpenFile(QWidget* parent, DbConnection& mainDb, const std::string& fileName,
                                const Replacement& replacement = {});

    // The question OpenFile asks when the file task's name is taken.
    static std::string SameNameQuestion(const std::string& name, const std::string& freeName);

    // Copy_TaskExecute: asks for the new name; a name of blanks does nothing. Returns the new
    // task's id or "".
    static std::string Copy_TaskExecute(QWidget* parent, DbConnection& mainDb,
                                        const std::string& taskId);
};

} // namespace tarvik
