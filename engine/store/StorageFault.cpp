// The storage faults' kinds and texts: one table of what the user reads when a disk fails.
#include "StorageFault.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik {

// EFBIG counts as a full disk along with ENOSPC and EDQUOT. Any errno not listed, including 0, is
// None.
StorageFaultKind StorageFault::OfErrno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return StorageFaultKind::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return StorageFaultKind::ReadOnly;
    case EIO:
        return StorageFaultKind::IoError;
    default:
        return StorageFaultKind::None;
    }
}

StorageFaultKind StorageFault::OfSqlite(int extendedCode, int systemErrno) {
    // Masking to the primary code groups every extended code under its family. The fsync check
    // below compares the unmasked code, because only the extended code tells a failed sync from
    // another I/O error.
    switch (extendedCode & 0xff) {
    case SQLITE_FULL:
        return StorageFaultKind::DiskFull;
    case SQLITE_READONLY:
        return StorageFaultKind::ReadOnly;
    case SQLITE_IOERR: {
        if (extendedCode == SQLITE_IOERR_FSYNC || extendedCode == SQLITE_IOERR_DIR_FSYNC) {
            return StorageFaultKind::SyncFailed;
        }
        // For other I/O errors the errno decides, with IoError as the fallback, so an SQLITE_IOERR
        // always yields some fault. SQLITE_IOERR_WRITE with ENOSPC gives DiskFull, and with errno
        // 0 gives IoError.
        const StorageFaultKind byErrno = OfErrno(systemErrno);
        return byErrno == StorageFaultKind::None ? StorageFaultKind::IoError : byErrno;
    }
    case SQLITE_CANTOPEN:
        return OfErrno(systemErrno); // a missing file is no fault of the disk
    default:
        return StorageFaultKind::None;
    }
}

StorageFaultKind StorageFault::OfFolder(const std::string& folder) {
    struct statvfs state {};
    // A folder that statvfs cannot query (for example, a missing one) is reported as None rather
    // than guessed at.
    if (::statvfs(folder.c_str(), &state) != 0) {
        return StorageFaultKind::None;
    }
    if ((state.f_flag & ST_RDONLY) != 0 || ::access(folder.c_str(), W_OK) != 0) {
        return StorageFaultKind::ReadOnly;
    }
    // The byte count is the blocks available to unprivileged users times the fragment size,
    // widened before multiplying. For example, 200 × 4096 = 819200 bytes is under MinFreeBytes
    // (1048576), so it gives DiskFull.
    const unsigned long long free =
        static_cast<unsigned long long>(state.f_bavail) * state.f_frsize;
    return free < MinFreeBytes ? StorageFaultKind::DiskFull : StorageFaultKind::None;
}

std::string StorageFault::Message(StorageFaultKind kind, const std::string& folder,
                                  const std::string& detail) {
    // An empty detail adds no parentheses at all.
    const std::string cause = detail.empty() ? std::string() : "（" + detail + "）";
    switch (kind) {
    case StorageFaultKind::DiskFull:
        return "磁盘空间不足：" + folder + cause +
               "。任务已暂停，已保存的记录都在；请释放该文件夹所在磁盘的空间后再次运行此任务，"
               "将从中断处继续。";
    case StorageFaultKind::ReadOnly:
        return "无法写入：" + folder + " 或其中的数据库文件是只读的" + cause +
               "。任务已暂停；请恢复写入权限（或以可写方式挂载该磁盘）后再次运行此任务，"
               "将从中断处继续。";
    case StorageFaultKind::IoError:
        return "磁盘读写错误：" + folder + cause +
               "。任务已暂停；请检查该磁盘后再次运行此任务，将从中断处继续。";
    case StorageFaultKind::SyncFailed:
        return "无法把数据可靠地写入磁盘：" + folder + cause +
               "。任务已暂停；请检查该磁盘后再次运行此任务，将从最后可靠保存处继续。";
    // None leaves the switch and falls to the final return of "".
    case StorageFaultKind::None:
        break;
    }
    return {};
}

} // namespace tarvik
