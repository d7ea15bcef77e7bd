// Whole database files: copied over and removed together with the journal files the engine
// keeps beside them, so that a stale journal is never applied to a fresh copy.
#pragma once

#include <string>

namespace tarvik {

class DbFile final {
public:
    // Copies the file over target (journals of an old target removed first), synced before it
    // takes the name and its folder synced after; false on failure, and for a target that a
    // connection of this process has open, which stays as it is.
    static bool CopyOver(const std::string& source, const std::string& target);
    // Removes the file and its journals; false when the file itself could not be removed.
    static bool Remove(const std::string& path);
    static bool Exists(const std::string& path);
};

} // namespace tarvik
