// The run lock of a result database on an open-file-description lock (F_OFD_SETLK).
#include "TaskRunLock.h"

#include "AppSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>

namespace tarvik {
namespace {

// A lock file removed by its last holder between our open and our lock is opened again; this
// many times at most (each round needs another process to take and drop the lock meanwhile).
constexpr int MaxTakeRounds = 16;
// The winner of a lock writes its process id right after taking it; a reader that finds the
// file still empty looks again this many times, this long apart.
constexpr int PidReadTries = 20;
constexpr std::chrono::milliseconds PidReadPause{5};
// Longest process id text read from a lock file.
constexpr std::size_t MaxPidText = 24;

struct flock WholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however long
    return lock;
}

long ReadPidOnce(int fd) {
    char text[MaxPidText] = {};
    const ssize_t read = ::pread(fd, text, sizeof text - 1, 0);
    long pid = 0;
    if (read > 0) {
        std::from_chars(text, text + read, pid);
    }
    return pid;
}

long ReadPid(int fd) {
    for (int i = 0; i < PidReadTries; ++i) {
        if (const long pid = ReadPidOnce(fd); pid > 0) {
            return pid;
        }
        std::this_thread::sleep_for(PidReadPause);
    }
    return 0;
}

bool SameInode(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

std::string TaskRunLock::LockPath(const std::string& databasePath) {
    return AppSettings::NativePath(databasePath).string() + ".lock";
}

TaskRunLock::TaskRunLock(std::string lockPath, int fd)
    : m_lockPath(std::move(lockPath)), m_fd(fd) {}

std::unique_ptr<TaskRunLock> TaskRunLock::Take(const std::string& databasePath, long* holder) {
    const std::string path = LockPath(databasePath);
    if (holder != nullptr) {
        *holder = 0;
    }
    for (int round = 0; round < MaxTakeRounds; ++round) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            return std::unique_ptr<TaskRunLock>(new TaskRunLock(path, -1));
        }
        struct flock lock = WholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const bool held = errno == EAGAIN || errno == EACCES;
            if (held && holder != nullptr) {
                *holder = ReadPid(fd);
            }
            ::close(fd);
            if (held) {
                return nullptr;
            }
            return std::unique_ptr<TaskRunLock>(new TaskRunLock(path, -1));
        }
        if (!SameInode(fd, path)) {
            ::close(fd); // its last holder removed it meanwhile: the lock is on a new file
            continue;
        }
        const std::string pid = std::to_string(::getpid());
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
            // The lock holds without the id; others then name no process.
        }
        return std::unique_ptr<TaskRunLock>(new TaskRunLock(path, fd));
    }
    return std::unique_ptr<TaskRunLock>(new TaskRunLock(path, -1));
}

long TaskRunLock::Holder(const std::string& databasePath) {
    const std::string path = LockPath(databasePath);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    struct flock lock = WholeFile(F_WRLCK);
    long pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
        pid = ReadPid(fd);
        if (pid == 0) {
            pid = -1; // held, by a process that wrote no id
        }
    }
    ::close(fd);
    return pid;
}

TaskRunLock::~TaskRunLock() {
    if (m_fd >= 0) {
        // Removed while held: whoever opened the old file meanwhile finds it gone once it gets
        // the lock, and opens the new one.
        ::unlink(m_lockPath.c_str());
        ::close(m_fd);
    }
}

} // namespace tarvik
