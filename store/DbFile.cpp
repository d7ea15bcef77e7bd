// Copying and removing database files with their journal files.
#include "DbFile.h"

#include "AppSettings.h"

#include <filesystem>
#include <system_error>

namespace tarvik {
namespace {

// These are the files SQLite keeps beside a database: the write-ahead log, its shared-memory index
// and the rollback journal.
constexpr const char* JournalSuffixes[] = {"-wal", "-shm", "-journal"};

// Errors are ignored, since a journal that is not there is the usual case.
void RemoveJournals(const std::string& path) {
    std::error_code ignored;
    for (const char* suffix : JournalSuffixes) {
        std::filesystem::remove(AppSettings::NativePath(path + suffix), ignored);
    }
}

} // namespace

bool DbFile::CopyOver(const std::string& source, const std::string& target) {
    // The target's old journals go first, so that SQLite cannot pair an old log with the copied
    // file; only the source's main file is copied.
    RemoveJournals(target);
    std::error_code error;
    std::filesystem::copy_file(AppSettings::NativePath(source), AppSettings::NativePath(target),
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

bool DbFile::Remove(const std::string& path) {
    std::error_code error;
    // remove returns false for a missing file, so Remove reports false then, yet still removes
    // that path's journals.
    const bool removed = std::filesystem::remove(AppSettings::NativePath(path), error);
    RemoveJournals(path);
    return removed && !error;
}

bool DbFile::Exists(const std::string& path) {
    std::error_code ignored;
    // A folder or a missing path gives false, and any error is swallowed.
    return std::filesystem::is_regular_file(AppSettings::NativePath(path), ignored);
}

} // namespace tarvik
