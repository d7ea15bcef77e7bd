// The program directory's resolution, shared by the desktop program and tarvik-cli.
#include "AppLocation.h"

#include <unistd.h>

#include <cstdlib>

namespace tarvik {

namespace fs = std::filesystem;

namespace {
constexpr char PackageName[] = "tarvik";
constexpr char DataFolder[] = "data";

bool WritableFolder(const fs::path& folder) {
    std::error_code error;
    // The folder counts only when it is a directory that this process may write to; an error while
    // checking reads as not writable.
    return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

// Copies every file of the shared data/ that the user's data/ lacks; what the user changed stays.
void FillUserData(const fs::path& shared, const fs::path& user) {
    std::error_code error;
    // One error_code collects every failure and none is checked, so a failed copy leaves the
    // user's folder partly filled and Resolve still returns it.
    fs::create_directories(user, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(shared, error)) {
        if (entry.is_regular_file(error)) {
            // skip_existing copies only the files the user's data/ lacks, so files the user edited
            // stay as they are.
            fs::copy_file(entry.path(), user / entry.path().filename(),
                          fs::copy_options::skip_existing, error);
        }
    }
    // The copies of read-only package files must be writable in the user's folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(user, error)) {
        // Adds owner read and write to every entry of the user's data/, including files that were
        // already there.
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, error);
    }
}
} // namespace

AppLocation::Environment AppLocation::ProcessEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

fs::path AppLocation::SharedDir(const fs::path& programDir) {
    // Example: programDir /usr/bin gives /usr/share/tarvik.
    return (programDir.parent_path() / "share" / PackageName).lexically_normal();
}

fs::path AppLocation::UserDir(const Environment& environment) {
    // A relative or unset XDG_DATA_HOME falls through to HOME; without a usable HOME the empty
    // path tells Resolve that there is no user folder.
    if (const auto xdg = environment("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
        return fs::path(*xdg) / PackageName;
    }
    if (const auto home = environment("HOME"); home && !home->empty()) {
        return fs::path(*home) / ".local" / "share" / PackageName;
    }
    return {};
}

fs::path AppLocation::Resolve(const fs::path& programDir,
                              const std::optional<std::string>& explicitDir,
                              const Environment& environment) {
    if (explicitDir) {
        // Made absolute against the current directory, with no check that the folder exists.
        return fs::absolute(*explicitDir);
    }
    if (WritableFolder(programDir / DataFolder)) {
        return programDir;
    }
    const fs::path user = UserDir(environment);
    const fs::path shared = SharedDir(programDir) / DataFolder;
    std::error_code error;
    const bool sharedThere = fs::is_directory(shared, error);
    // Example: with no shared data/ and no data/ in the user's folder, there is nothing to fill
    // from or use, so programDir is returned.
    if (user.empty() || (!sharedThere && !fs::is_directory(user / DataFolder, error))) {
        return programDir;
    }
    if (sharedThere) {
        FillUserData(shared, user / DataFolder);
    }
    return user;
}

fs::path AppLocation::InstalledFile(const fs::path& appDir, const fs::path& programDir,
                                    const std::string& relativePath) {
    const fs::path own = appDir / relativePath;
    std::error_code error;
    if (fs::exists(own, error)) {
        return own;
    }
    const fs::path shared = SharedDir(programDir) / relativePath;
    // When neither copy exists, the program directory's path is returned, so the caller's error
    // names the file where it belongs in the program directory.
    return fs::exists(shared, error) ? shared : own;
}

} // namespace tarvik
