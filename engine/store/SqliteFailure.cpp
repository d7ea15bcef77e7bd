// The table of SQLite's failures that concern the file and its disk.
#include "SqliteFailure.h"

#include "FileFailure.h"

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>

namespace tarvik {

// The switch looks only at the primary result code: the mask drops the extended bits. For example,
// SQLITE_IOERR_FSYNC, which is SQLITE_IOERR | (4<<8) = 1034, is handled as SQLITE_IOERR (10).
std::string SqliteFailure::Cause(int extendedCode, int systemErrno, const std::string& path) {
    switch (extendedCode & 0xff) {
    case SQLITE_READONLY:
        return "数据库文件 " + path + " 是只读的，请恢复它和所在文件夹的写入权限";
    case SQLITE_FULL:
        return "磁盘空间不足，无法写入数据库文件 " + path + "，请释放该磁盘的空间后再试";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "数据库文件 " + path + " 正被另一个程序使用，请等它用完或关闭它后再试";
    case SQLITE_NOTADB:
        return path + " 不是数据库文件（或已损坏），请换一个文件";
    case SQLITE_CORRUPT:
        return "数据库文件 " + path + " 已损坏，请用“压缩修复数据库”修复，或从备份恢复";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "没有权限访问数据库文件 " + path + "，请检查它和所在文件夹的权限";
    case SQLITE_CANTOPEN:
        // With an errno, the file's own failure text comes from FileFailure. Without one, the
        // parent folder is checked, so that a missing folder is named instead of the file.
        if (systemErrno == 0) {
            // SQLite says no errno when the folder is missing or not one.
            const std::filesystem::path folder = std::filesystem::path(path).parent_path();
            std::error_code ignored;
            // A bare file name has an empty folder and skips the check. With the error_code
            // overload, a failed query counts as not a folder, so "/a/b/x.db" with /a/b absent
            // gives FileFailure's ENOENT text for "/a/b".
            if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
                return FileFailure::Cause(ENOENT, folder.string());
            }
            return "无法打开数据库文件 " + path + "，请检查它是否存在、是否可读";
        }
        return FileFailure::Cause(systemErrno, path);
    case SQLITE_IOERR:
        // Full-disk errnos reuse the SQLITE_FULL sentence, permission and read-only errnos take
        // FileFailure's text, and any other errno (0 included) gives the general disk sentence.
        if (systemErrno == ENOSPC || systemErrno == EDQUOT) {
            return "磁盘空间不足，无法写入数据库文件 " + path + "，请释放该磁盘的空间后再试";
        }
        if (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS) {
            return FileFailure::Cause(systemErrno, path);
        }
        return "读写数据库文件 " + path + " 时磁盘出错，请检查该磁盘";
    // Codes not listed, such as SQLITE_ERROR or SQLITE_CONSTRAINT, return "" so the caller shows
    // the engine's own message.
    default:
        return {};
    }
}

} // namespace tarvik
