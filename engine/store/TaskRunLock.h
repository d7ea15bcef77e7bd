// One runner per result database: an exclusive lock on a small file beside it
// ("Task_<id>.mdb.lock"), held by the process that gathers into the database. The kernel's
// open-file-description lock ends with its holder however it ends, a SIGKILL included, so a
// lock is never left behind; the holder's process id is written into the file for the messages.
#pragma once

#include <memory>
#include <string>

namespace tarvik {

class TaskRunLock final {
public:
    // The lock file of a database file: path + ".lock".
    static std::string LockPath(const std::string& databasePath);

    // Takes the lock of the database at databasePath. nullptr when another holder (another
    // process, or another opening in this one) has it; its process id goes to holder (0 when it
    // could not be read). When the lock file cannot be made (a read-only folder), the lock
    // returned holds nothing: such a folder takes no records either.
    static std::unique_ptr<TaskRunLock> Take(const std::string& databasePath, long* holder);

    // The process id of whoever holds the lock of that database: 0 when it is free, -1 when
    // its holder wrote no id. Takes nothing and makes no file.
    static long Holder(const std::string& databasePath);

    // Removes the lock file while still holding it, then lets it go.
    ~TaskRunLock();
    TaskRunLock(const TaskRunLock&) = delete;
    TaskRunLock& operator=(const TaskRunLock&) = delete;

    bool Holds() const { return m_fd >= 0; }

private:
    TaskRunLock(std::string lockPath, int fd);

    std::string m_lockPath;
    int m_fd = -1;
};

} // namespace tarvik
