// What went wrong with the disk under a database file (full, read-only, failing), and the
// sentence that tells the user what happened and what to do about it.
#pragma once

#include <string>

namespace tarvik {

enum class StorageFaultKind { None, DiskFull, ReadOnly, IoError, SyncFailed };

class StorageFault final {
public:
    // Less free space than this in a folder counts as a full disk when a file could not be
    // made there.
    static constexpr unsigned long long MinFreeBytes = 1024 * 1024;

    // The kind of a failed SQLite call from its extended result code and the system's errno.
    static StorageFaultKind OfSqlite(int extendedCode, int systemErrno);
    // The kind of a failed system call from its errno.
    static StorageFaultKind OfErrno(int error);
    // The folder's own state: DiskFull below MinFreeBytes free, ReadOnly on a file system mounted
    // read-only or a folder this process may not write; None otherwise.
    static StorageFaultKind OfFolder(const std::string& folder);
    // "磁盘空间不足：<folder>（detail）。任务已暂停……": the fault, the folder it concerns, the
    // library's own text in parentheses and what the user can do; "" for None.
    static std::string Message(StorageFaultKind kind, const std::string& folder,
                               const std::string& detail);
};

} // namespace tarvik
