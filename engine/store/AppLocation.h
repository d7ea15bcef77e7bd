// Where the program directory (AppPath) is: beside the executable in a portable installation,
// the --app-dir folder when given, else the user's own folder under $XDG_DATA_HOME.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvik {

class AppLocation final {
public:
    // Looks up an environment variable; nothing when it is unset.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;

    // The process's own environment.
    static Environment ProcessEnvironment();

    // The program directory for an executable in programDir. explicitDir (--app-dir) wins; a
    // programDir whose data/ is writable is a portable installation and stays as it is. Else
    // the user's folder $XDG_DATA_HOME/tarvik (default ~/.local/share/tarvik) is used when it
    // already holds data/ or an installed package's shared files exist: its data/ gets every
    // file of the shared data/ that it lacks. Without either, programDir stays, and opening
    // its main database says what is missing.
    static std::filesystem::path Resolve(const std::filesystem::path& programDir,
                                         const std::optional<std::string>& explicitDir,
                                         const Environment& environment);

    // The read-only files of a package for an executable in programDir: ../share/tarvik, as
    // /usr/bin and /usr/share/tarvik, wherever the package was unpacked.
    static std::filesystem::path SharedDir(const std::filesystem::path& programDir);

    // An installed page such as "help/index.htm": the program directory's own copy, else the
    // package's shared one; the program directory's path when neither exists.
    static std::filesystem::path InstalledFile(const std::filesystem::path& appDir,
                                               const std::filesystem::path& programDir,
                                               const std::string& relativePath);

    // The user's folder: $XDG_DATA_HOME/tarvik when that is an absolute path, else
    // $HOME/.local/share/tarvik; empty when neither is known.
    static std::filesystem::path UserDir(const Environment& environment);
};

} // namespace tarvik
