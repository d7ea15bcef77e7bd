// Task files: a copy of the template filled by the definition transfer, and the way back.
#include "TaskFiles.h"

#include "AppSettings.h"
#include "ConnectionText.h"
#include "Conns.h"
#include "DbConnection.h"
#include "DbError.h"
#include "DbFile.h"
#include "DbQuery.h"
#include "RuleRows.h"

#include <algorithm>

namespace tarvik {
namespace {

// The blanks that trimming removes: every control character and the space.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string TaskFiles::CreateFailedMessage(const std::string& fileName) {
    return "创建任务文件：[" + fileName + "]失败，请重试!";
}

std::string TaskFiles::TemplatePath(const std::string& appPath) {
    return appPath + "data/task_mb.tsk_";
}

std::string TaskFiles::FileConnectionText(const std::string& fileName) {
    std::string directory = AppSettings::NativePath(fileName).parent_path().string();
    if (directory.empty() || directory.back() != '/') {
        directory += '/';
    }
    return ConnectionText::Make(fileName, directory);
}

TaskFiles::SaveResult TaskFiles::SaveTask(const std::string& appPath, DbConnection& mainDb,
                                          const std::string& taskId, const std::string& fileName) {
    if (!DbFile::Exists(TemplatePath(appPath))) {
        return SaveResult::TemplateMissing;
    }
    if (!DbFile::CopyOver(TemplatePath(appPath), fileName)) {
        return SaveResult::CopyFailed;
    }
    const auto file = DbConnection::Create(FileConnectionText(fileName));
    Conns::CopyTask(mainDb, *file, false, {}, taskId);
    file->Close();
    return SaveResult::Saved;
}

std::string TaskFiles::OpenTask(DbConnection& mainDb, const std::string& fileName,
                                const std::string& newName) {
    const auto file = DbConnection::Create(FileConnectionText(fileName));
    try {
        RuleRows::EnsureColumns(*file); // a file saved by an earlier version
    } catch (const DbError&) {
        // Read-only or not a task file: its rules read with both later switches off, and a file
        // that is no task database fails in the transfer below.
    }
    std::string id = Conns::CopyTask(*file, mainDb, true, newName, {});
    file->Close();
    return id;
}

std::string TaskFiles::TaskName(const std::string& fileName) {
    const auto file = DbConnection::Create(FileConnectionText(fileName));
    std::string name;
    {
        const auto task = file->OpenQuery("Select name From tasklib order by id");
        if (task->Eof()) {
            throw DbError("the file holds no task");
        }
        name = task->Text("name");
    }
    file->Close();
    return name;
}

std::string TaskFiles::CopyTask(DbConnection& mainDb, const std::string& taskId,
                                const std::string& name) {
    if (std::all_of(name.begin(), name.end(), IsBlank)) {
        return {};
    }
    return Conns::CopyTask(mainDb, mainDb, true, name, taskId);
}

} // namespace tarvik
