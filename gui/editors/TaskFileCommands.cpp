// Task file commands over the store's task files, with the system's messages.
#include "TaskFileCommands.h"

#include "DbError.h"
#include "DbFile.h"
#include "DbQuery.h"
#include "DbTransaction.h"
#include "ErrorText.h"
#include "FileFolders.h"
#include "Prompts.h"
#include "ResultDatabase.h"
#include "TaskFiles.h"
#include "TaskLib.h"

#include <QDir>

#include <vector>

namespace tarvik {
namespace {

// Save and open ask for a file with the same filter, default suffix and folder kind; only the
// saving flag tells the two choosers apart.
Prompts::FileChoice TaskFileChoice(const char* caption, bool saving) {
    Prompts::FileChoice choice;
    choice.caption = QString::fromUtf8(caption);
    choice.filter = QString::fromUtf8(TaskFiles::FileFilter);
    choice.defaultSuffix = QString::fromUtf8(TaskFiles::DefaultExtension);
    choice.saving = saving;
    choice.folderKind = FileFolders::TaskFiles;
    return choice;
}

// Every failure these commands report goes through this one critical message box.
void ShowError(QWidget* parent, const QString& text) {
    Prompts::Message(parent, QMessageBox::Critical, text);
}

} // namespace

void TaskFileCommands::Save_TaskExecute(QWidget* parent, const std::string& appPath,
                                        DbConnection& mainDb, const std::string& taskId) {
    Prompts::FileChoice choice = TaskFileChoice(SaveCaption, true);
    QString taskName;
    // A task id that finds no row leaves taskName empty and proposes no file name, so the chooser
    // starts blank.
    if (const auto task = TaskLib::OpenTask(mainDb, taskId); !task->Eof()) {
        taskName = QString::fromStdString(task->Text("name"));
        choice.proposedName = FileFolders::FileName(taskName, choice.defaultSuffix);
    }
    const QString file = Prompts::ChooseFile(parent, choice);
    // The information box appears only after SaveToFile succeeded; a cancelled chooser returns an
    // empty path and nothing is written.
    if (!file.isEmpty() && SaveToFile(parent, appPath, mainDb, taskId, file.toStdString())) {
        // Where the task went: a task file holds its definition and rules, no records.
        const QString name = taskName.isEmpty() ? QString() : QStringLiteral("“%1”").arg(taskName);
        Prompts::Message(
            parent, QMessageBox::Information,
            QStringLiteral("任务%1已保存到任务文件（只含任务的设置和规则，不含记录）：\n%2")
                .arg(name, QDir::toNativeSeparators(file)));
    }
}

bool TaskFileCommands::SaveToFile(QWidget* parent, const std::string& appPath, DbConnection& mainDb,
                                  const std::string& taskId, const std::string& fileName) {
    TaskFiles::SaveResult result = TaskFiles::SaveResult::Saved;
    try {
        // SaveResult reports the expected failures, while a DbError means the transfer broke off
        // partway.
        result = TaskFiles::SaveTask(appPath, mainDb, taskId, fileName);
    } catch (const DbError& error) {
        // The DbError path removes the half-written file so that no broken task file is left
        // behind; the SaveResult failures below leave the file alone.
        DbFile::Remove(fileName);
        ShowError(parent, QString::fromStdString(
                              FailureText(TaskFiles::CreateFailedMessage(fileName), error)));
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
    // This is reached only by a SaveResult value that no case above names.
    return false;
}

std::string TaskFileCommands::Open_TaskExecute(QWidget* parent, DbConnection& mainDb,
                                               const Replacement& replacement) {
    const QString file = Prompts::ChooseFile(parent, TaskFileChoice(OpenCaption, false));
    return file.isEmpty() ? std::string()
                          : OpenFile(parent, mainDb, file.toStdString(), replacement);
}

std::string TaskFileCommands::OpenFile(QWidget* parent, DbConnection& mainDb,
                                       const std::string& fileName,
                                       const Replacement& replacement) {
    // Every failure below returns through this lambda, so OpenFile then yields "" and the caller
    // sees that nothing was added.
    const auto failed = [parent, &fileName](const DbError& error) {
        // A file that could not be read says why; one that was read and is no task file says
        // so.
        ShowError(parent, QString::fromStdString(
                              error.Cause().empty()
                                  ? WithDetail("打开任务文件：[" + fileName +
                                                   "]失败，它不是有效的任务文件！",
                                               error.what())
                                  : FailureText("打开任务文件：[" + fileName + "]失败", error)));
        return std::string();
    };
    std::string newName;
    std::string replaced;
    try {
        const std::string name = TaskFiles::TaskName(fileName);
        // The name check runs before anything is written; Cancel returns before the store is
        // touched.
        if (const std::vector<std::string> same = TaskLib::IdsNamed(mainDb, name); !same.empty()) {
            const std::string freeName = TaskLib::FreeName(mainDb, name);
            const QMessageBox::StandardButton answer =
                Prompts::Message(parent, QMessageBox::Question,
                                 QString::fromStdString(SameNameQuestion(name, freeName)),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 {{QMessageBox::Yes, QStringLiteral("替换(&R)")},
                                  {QMessageBox::No, QStringLiteral("都保留(&K)")},
                                  {QMessageBox::Cancel, QStringLiteral("取消")}});
            if (answer == QMessageBox::Yes) {
                // When several tasks share the name, only the first id returned is replaced.
                replaced = same.front();
            } else if (answer == QMessageBox::No) {
                newName = freeName;
            } else {
                return {};
            }
        }
    } catch (const DbError& error) {
        return failed(error);
    }
    // The replaced task leaves the team before its row is deleted, so the team holds no id that is
    // about to disappear.
    if (!replaced.empty() && replacement.removeFromTeam) {
        replacement.removeFromTeam(replaced);
    }
    std::string id;
    try {
        // Adding the task, setting its category and deleting the replaced task share one
        // transaction; Commit is reached only when every step succeeded.
        DbTransaction transaction(mainDb);
        id = TaskFiles::OpenTask(mainDb, fileName, newName);
        if (replaced.empty()) {
            TaskLib::MapMissingCategory(mainDb, id);
        } else {
            // The replaced task's cid is read before DeleteForGood removes its row, so the new
            // task inherits the category the old one had.
            TaskLib::Update(mainDb, id,
                            {{"cid", TaskLib::OpenTask(mainDb, replaced)->Field("cid")}});
            TaskLib::DeleteForGood(mainDb, replaced);
        }
        transaction.Commit();
    } catch (const DbError& error) {
        return failed(error);
    }
    // The result database is removed only after the commit, and a failure here only warns: the new
    // task already exists, so its id is still returned.
    if (!replaced.empty() && !replacement.appPath.empty()) {
        try {
            ResultDatabase::Delete(replacement.appPath, replaced, replacement.databaseUrl);
        } catch (const DbError& error) {
            ShowError(parent, QString::fromStdString(FailureText(
                                  "原任务的数据未能删除，可以在数据目录中手工删除", error)));
        }
    }
    return id;
}

std::string TaskFileCommands::SameNameQuestion(const std::string& name,
                                               const std::string& freeName) {
    // freeName is the same name OpenFile assigns when the user keeps both tasks, so the question
    // shows the real new name.
    return "已经有名为“" + name +
           "”的任务。\n\n替换：删除原有的任务（连同它搜集的数据），"
           "换成文件中的任务；\n都保留：文件中的任务改名为“" +
           freeName + "”；\n取消：不打开这个任务文件。";
}

std::string TaskFileCommands::Copy_TaskExecute(QWidget* parent, DbConnection& mainDb,
                                               const std::string& taskId) {
    const QString name = Prompts::AskText(parent, QString::fromUtf8(TaskFiles::CopyCaption),
                                          QString::fromUtf8(TaskFiles::CopyPrompt));
    try {
        // The text is passed through untrimmed, and whatever CopyTask returns becomes the result.
        return TaskFiles::CopyTask(mainDb, taskId, name.toStdString());
    } catch (const DbError& error) {
        // A failed copy shows why and returns "", the same value that means nothing was added.
        ShowError(parent, QString::fromStdString(FailureText("复制任务失败", error)));
        return {};
    }
}

} // namespace tarvik
