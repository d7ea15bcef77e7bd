// Making a whole file and its name last through a power loss: the content synced before the
// file is renamed into place, the folder synced after, so that the name never points at a
// file whose content was lost.
#pragma once

#include <filesystem>
#include <system_error>

namespace tarvik {

class FileSync final {
public:
    // Writes the file's content through to the disk; false (and error set) on failure.
    static bool File(const std::filesystem::path& path, std::error_code& error);
    // Writes the folder holding path through to the disk, so that a name made, renamed or
    // removed in it lasts.
    static bool FolderOf(const std::filesystem::path& path, std::error_code& error);
    // Syncs from, renames it over to and syncs the folder: a reader after a power loss finds
    // either the old file or the complete new one. error is set on failure (to stays as it was
    // when the rename itself failed).
    static void Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error);
};

} // namespace tarvik
