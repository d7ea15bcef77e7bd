// One count per open file under one lock: connections open and close on any thread.
#include "OpenDbFiles.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

namespace tarvik {
namespace {

// Built at first use, so it exists whatever order other files' statics start in.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

// Connections open per file; a key is erased when its count reaches zero, so a present key means
// the file is open.
std::map<OpenDbFiles::Key, int>& Counts() {
    static std::map<OpenDbFiles::Key, int> counts;
    return counts;
}

} // namespace

std::optional<OpenDbFiles::Key> OpenDbFiles::KeyOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return Key{static_cast<std::uint64_t>(status.st_dev),
               static_cast<std::uint64_t>(status.st_ino)};
}

void OpenDbFiles::Add(const Key& key) {
    std::lock_guard lock(Lock());
    ++Counts()[key];
}

void OpenDbFiles::Remove(const Key& key) {
    std::lock_guard lock(Lock());
    const auto found = Counts().find(key);
    if (found != Counts().end() && --found->second == 0) {
        Counts().erase(found);
    }
}

// The stat runs outside the lock, which guards only the map; a path stat cannot read counts as not
// open.
bool OpenDbFiles::Contains(const std::string& path) {
    const std::optional<Key> key = KeyOf(path);
    if (!key) {
        return false;
    }
    std::lock_guard lock(Lock());
    return Counts().contains(*key);
}

} // namespace tarvik
