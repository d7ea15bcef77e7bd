// fsync of files and folders.
#include "FileSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik {
namespace {

bool SyncPath(const std::filesystem::path& path, int flags, std::error_code& error) {
    // O_CLOEXEC keeps the descriptor from passing into a child process started while it is open.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced) {
        // errno is taken before close, which may change it. The descriptor is closed whether or
        // not the sync worked.
        error.assign(errno, std::generic_category());
    }
    ::close(fd);
    return synced;
}

} // namespace

bool FileSync::File(const std::filesystem::path& path, std::error_code& error) {
    return SyncPath(path, O_RDONLY, error);
}

bool FileSync::FolderOf(const std::filesystem::path& path, std::error_code& error) {
    // A bare file name has no parent path, so its folder is the current directory ".".
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    return SyncPath(folder, O_RDONLY | O_DIRECTORY, error);
}

void FileSync::Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& error) {
    // When the content cannot be synced the rename is skipped, so the name never points at content
    // that may be lost.
    if (!File(from, error)) {
        return;
    }
    std::filesystem::rename(from, to, error);
    if (!error) {
        FolderOf(to, error);
    }
}

} // namespace tarvik
