// Compaction and repair of a database file: a compacted copy written beside it (name + ".bak")
// and renamed over it in one step, refused while the file is in use.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace tarvik {

class DbConnection;

class CompactDatabase final {
public:
    static constexpr const char* SucceededMessage = "压缩修复数据库成功！";
    static constexpr const char* InUseMessage = "数据库正在被其他应用程序打开，请稍后再试！";
    static constexpr const char* ReplaceFailedMessage =
        "压缩修复数据库失败：无法用压缩后的副本替换原文件，原文件未改变。";
    static constexpr const char* FileFilter = "Access数据库（*.MDB，*.ASP）|*.mdb;*.asp";
    static constexpr const char* DefaultExtension = "mdb";
    static constexpr const char* TempSuffix = ".bak";

    enum class Result {
        Compacted,
        InUse,         // a task of this program or another connection holds the file, or the
                       // file is no database, or the ".bak" name is taken
        ReplaceFailed, // the copy was made but could not take the file's place
    };

    // Whether a file is held by this program (the result database of a running task).
    using InUsePredicate = std::function<bool(const std::string& path)>;

    // Compacts path in place. The file is unchanged unless the result is Compacted.
    static Result Compact(const std::string& path, const InUsePredicate& inUse = {});

    // Closes the main connection (the next query opens it again), compacts and says how it
    // went in a message box.
    static Result CompactAndReport(QWidget* parent, DbConnection& mainConnection,
                                   const std::string& path, const InUsePredicate& inUse = {});

    // The main window's S3Click: asks for the file (starting in AppPath + "data/"), then
    // CompactAndReport. Cancelling changes nothing and leaves the connection open.
    static void S3Click(QWidget* parent, DbConnection& mainConnection, const std::string& appPath,
                        const InUsePredicate& inUse = {});

    // Whether two paths name the same existing file.
    static bool SameFile(const std::string& a, const std::string& b);
};

} // namespace tarvik
