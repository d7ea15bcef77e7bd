// Task files (*.tsk): saving a task into a new file made from the template, opening a file's
// task into the main database, and copying a task under a new name. The windows show the texts.
#pragma once

#include <string>

namespace tarvik {

class DbConnection;

class TaskFiles final {
public:
    static constexpr const char* TemplateBrokenMessage =
        "任务模板文件：[task_mb.tsk_]被破坏，请重新安装本软件！";
    // "创建任务文件：[" + fileName + "]失败，请重试!"
    static std::string CreateFailedMessage(const std::string& fileName);
    static constexpr const char* FileFilter = "任务文件（*.TSK）|*.tsk";
    static constexpr const char* DefaultExtension = "tsk";
    static constexpr const char* CopyCaption = "请输入新任务名称";
    static constexpr const char* CopyPrompt = "新任务名称： ";

    enum class SaveResult { Saved, TemplateMissing, CopyFailed };

    // AppPath + "data/task_mb.tsk_".
    static std::string TemplatePath(const std::string& appPath);
    // The connection text of a task file: the file, and its directory as default directory.
    static std::string FileConnectionText(const std::string& fileName);

    // Copies the template over fileName, then transfers the task (rules without `tid`).
    // TemplateMissing / CopyFailed name the message to show; transfer errors throw DbError.
    static SaveResult SaveTask(const std::string& appPath, DbConnection& mainDb,
                               const std::string& taskId, const std::string& fileName);
    // Adds the file's first task with its rules as a new task, named newName when it is not
    // empty; returns its id. A file that is not a task database throws DbError and leaves the
    // main database as it was.
    static std::string OpenTask(DbConnection& mainDb, const std::string& fileName,
                                const std::string& newName = {});
    // The name of the file's first task; DbError when it holds none or is no task database.
    static std::string TaskName(const std::string& fileName);
    // Copies the task under name (kept with its blanks); a name of blanks only does nothing and
    // returns "". Returns the new task's id.
    static std::string CopyTask(DbConnection& mainDb, const std::string& taskId,
                                const std::string& name);
};

} // namespace tarvik
