// Task file commands over the store's task files, with the system's messages.
#include "TaskFileCommands.h"

#include "DbError.h"
#include "DbFile.h"
#include "DbTransaction.h"
#include "ErrorText.h"
#include "Prompts.h"
#include "TaskFiles.h"
#include "TaskLib.h"

namespace tarvik {
namespace {

Prompts::FileChoice TaskFileChoice(const char* caption, bool saving) {
    Prompts::FileChoice choice;
    choice.caption = QString::fromUtf8(caption);
    choice.filter = QString::fromUtf8(TaskFiles::FileFilter);
    choice.defaultSuffix = QString::fromUtf8(TaskFiles::DefaultExtension);
    choice.saving = saving;
    return choice;
}

void ShowError(QWidget* parent, const QString& text) {
    Prompts::Message(parent, QMessageBox::Critical, text);
}

} // namespace

void TaskFileCommands::Save_TaskExecute(QWidget* parent, const std::string& appPath,
                                        DbConnection& mainDb, const std::string& taskId) {
    const QString file = Prompts::ChooseFile(parent, TaskFileChoice(SaveCaption, true));
    if (!file.isEmpty()) {
        SaveToFile(parent, appPath, mainDb, taskId, file.toStdString());
    }
}

bool TaskFileCommands::SaveToFile(QWidget* parent, const std::string& appPath, DbConnection& mainDb,
                                  const std::string& taskId, const std::string& fileName) {
    TaskFiles::SaveResult result = TaskFiles::SaveResult::Saved;
    try {
        result = TaskFiles::SaveTask(appPath, mainDb, taskId, fileName);
    } catch (const DbError& error) {
        DbFile::Remove(fileName);
        ShowError(parent, QString::fromStdString(
                              WithDetail(TaskFiles::CreateFailedMessage(fileName), error.what())));
        return false;
    }
    switch (result) {
    case TaskFiles::SaveResult::Saved:
        return true;
    case TaskFiles::SaveResult::TemplateMissing:
        ShowError(parent, QString::fromUtf8(TaskFiles::TemplateBrokenMessage));
        return false;
    case TaskFiles::SaveResult::CopyFailed:
        ShowError(parent, QString::fromStdString(TaskFiles::CreateFailedMessage(fileName)));
        return false;
    }
    return false;
}

std::string TaskFileCommands::Open_TaskExecute(QWidget* parent, DbConnection& mainDb) {
    const QString file = Prompts::ChooseFile(parent, TaskFileChoice(OpenCaption, false));
    return file.isEmpty() ? std::string() : OpenFile(parent, mainDb, file.toStdString());
}

std::string TaskFileCommands::OpenFile(QWidget* parent, DbConnection& mainDb,
                                       const std::string& fileName) {
    try {
        DbTransaction transaction(mainDb);
        const std::string id = TaskFiles::OpenTask(mainDb, fileName);
        TaskLib::MapMissingCategory(mainDb, id);
        transaction.Commit();
        return id;
    } catch (const DbError& error) {
        ShowError(parent, QString::fromStdString(WithDetail("打开任务文件：[" + fileName +
                                                                "]失败，它不是有效的任务文件！",
                                                            error.what())));
        return {};
    }
}

std::string TaskFileCommands::Copy_TaskExecute(QWidget* parent, DbConnection& mainDb,
                                               const std::string& taskId) {
    const QString name = Prompts::AskText(parent, QString::fromUtf8(TaskFiles::CopyCaption),
                                          QString::fromUtf8(TaskFiles::CopyPrompt));
    try {
        return TaskFiles::CopyTask(mainDb, taskId, name.toStdString());
    } catch (const DbError& error) {
        ShowError(parent, QString::fromStdString(WithDetail("复制任务失败", error.what())));
        return {};
    }
}

} // namespace tarvik
