// Where the file dialogs start: the folder last used for each kind of file, kept in
// data/option.ini (section "Folders") so that a dialog opens where the user went last, also
// after the program started again, and the name a save dialog proposes.
#pragma once

#include <QString>

namespace tarvik {

class FileFolders final {
public:
    static constexpr const char* Section = "Folders";
    // The kinds, each a key of the section.
    static constexpr const char* TaskFiles = "Task_Files";
    static constexpr const char* Exports = "Exports";
    static constexpr const char* MergeScripts = "Merge_Scripts";
    static constexpr const char* Databases = "Databases";

    // The folder last used for kind; empty when none was used yet or it no longer exists.
    static QString Folder(const char* kind);
    // Keeps the folder of file (a path chosen in a dialog) for kind. Without an application
    // folder (AppSettings::Global) or when the options file cannot be written, it is kept for
    // this run only.
    static void Remember(const char* kind, const QString& file);
    // name + "." + suffix with the characters a file name cannot hold replaced by "_": the
    // name a save dialog proposes; empty for an empty name.
    static QString FileName(const QString& name, const QString& suffix);
};

} // namespace tarvik
