// Copying and removing database files with their journal files.
#include "DbFile.h"

#include "AppSettings.h"
#include "FileSync.h"
#include "OpenDbFiles.h"

#include <filesystem>
#include <system_error>

namespace tarvik {
namespace {

constexpr const char* JournalSuffixes[] = {"-wal", "-shm", "-journal"};
constexpr const char* PartialSuffix = ".partial";

void RemoveJournals(const std::string& path) {
    std::error_code ignored;
    for (const char* suffix : JournalSuffixes) {
        std::filesystem::remove(AppSettings::NativePath(path + suffix), ignored);
    }
}

} // namespace

bool DbFile::CopyOver(const std::string& source, const std::string& target) {
    // The copy is made beside the target and renamed over it, so that a failed copy leaves no
    // half-written file and a reader that still has the old file open keeps reading the old one.
    const std::filesystem::path to = AppSettings::NativePath(target);
    if (OpenDbFiles::Contains(to.string())) {
        return false; // replaced, it would leave its connection writing to the unlinked file
    }
    std::error_code ignored;
    if (std::filesystem::exists(to, ignored) &&
        (std::filesystem::status(to, ignored).permissions() &
         std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
        return false; // a read-only file is not replaced
    }
    std::filesystem::path partial = to;
    partial += PartialSuffix;
    std::error_code error;
    std::filesystem::copy_file(AppSettings::NativePath(source), partial,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (!error) {
        RemoveJournals(target);
        // Synced before and after the rename: after a power loss the name holds the whole copy.
        FileSync::Rename(partial, to, error);
    }
    if (error) {
        std::filesystem::remove(partial, ignored);
    }
    return !error;
}

bool DbFile::Remove(const std::string& path) {
    std::error_code error;
    const bool removed = std::filesystem::remove(AppSettings::NativePath(path), error);
    RemoveJournals(path);
    return removed && !error;
}

bool DbFile::Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(AppSettings::NativePath(path), ignored);
}

} // namespace tarvik
