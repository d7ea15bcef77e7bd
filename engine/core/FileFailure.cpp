// One sentence per errno that users meet; the rest share a generic one.
#include "FileFailure.h"

#include <cerrno>
#include <cstring>

namespace tarvik {

std::string FileFailure::Cause(int error, std::string_view path) {
    const std::string where(path);
    // Related errno values share one sentence: EACCES and EPERM both mean missing permission,
    // ENOSPC and EDQUOT a full disk, EMFILE and ENFILE too many open files.
    switch (error) {
    case EACCES:
    case EPERM:
        return "没有权限访问 " + where + "，请检查它和所在文件夹的权限，或换一个位置";
    case ENOENT:
        return "找不到 " + where + "，该文件或文件夹不存在，请检查路径";
    case ENOTDIR:
        return "路径 " + where + " 中有一段不是文件夹，请检查路径";
    case EISDIR:
        return where + " 是一个文件夹，不是文件，请换一个文件名";
    case ENOSPC:
    case EDQUOT:
        return "磁盘空间不足，无法写入 " + where + "，请释放该磁盘的空间后再试";
    case EFBIG:
        return "文件 " + where + " 超过了该磁盘允许的大小，请换一个位置";
    case EROFS:
        return where + " 所在的磁盘是只读的，请以可写方式挂载该磁盘，或换一个位置";
    case EEXIST:
        return where + " 已经存在";
    case ENAMETOOLONG:
        return "路径过长：" + where;
    case EMFILE:
    case ENFILE:
        return "打开的文件过多，无法打开 " + where + "，请关闭一些程序后再试";
    case EIO:
        return "读写 " + where + " 时磁盘出错，请检查该磁盘";
    case EBUSY:
    case ETXTBSY:
        return where + " 正被使用，请关闭使用它的程序后再试";
    // Any other errno, including 0, gives a generic sentence that still names the path.
    default:
        return "无法访问 " + where;
    }
}

ExplainedError FileFailure::Error(std::string_view what, int error, std::string_view path) {
    // For what "open" and path /a/b.csv the detail starts as open "/a/b.csv".
    std::string detail = std::string(what) + " \"" + std::string(path) + "\"";
    // An error of 0 leaves strerror out, so the detail ends at the quoted path.
    if (error != 0) {
        detail += ": ";
        detail += std::strerror(error);
    }
    return ExplainedError(detail, Cause(error, path));
}

} // namespace tarvik
