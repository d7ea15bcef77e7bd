// The compaction command of the main window: the file dialog, the store's compaction with the
// main connection closed, and the system's messages.
#pragma once

#include "DbCompaction.h"

#include <string>

class QWidget;

namespace tarvik {

class DbConnection;

// The result codes, the in-use predicate and the operation itself are the store's; the dialog
// side carries them under its own name.
class CompactDatabase final : public DbCompaction {
public:
    static constexpr const char* SucceededMessage = "压缩修复数据库成功！";
    static constexpr const char* InUseMessage = "数据库正在被其他应用程序打开，请稍后再试！";
    static constexpr const char* ReplaceFailedMessage =
        "压缩修复数据库失败：无法用压缩后的副本替换原文件，原文件未改变。";
    static constexpr const char* FileFilter = "Access数据库（*.MDB，*.ASP）|*.mdb;*.asp";
    static constexpr const char* DefaultExtension = "mdb";

    // Closes the main connection (the next query opens it again), compacts and says how it
    // went in a message box.
    static Result CompactAndReport(QWidget* parent, DbConnection& mainConnection,
                                   const std::string& path, const InUsePredicate& inUse = {});

    // The main window's S3Click: asks for the file (starting in AppPath + "data/"), then
    // CompactAndReport. Cancelling changes nothing and leaves the connection open.
    static void S3Click(QWidget* parent, DbConnection& mainConnection, const std::string& appPath,
                        const InUsePredicate& inUse = {});
};

} // namespace tarvik
