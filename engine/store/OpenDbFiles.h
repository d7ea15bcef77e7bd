// The database files this process holds open, so that no file operation replaces one of them
// under its connection. A file is known by its device and inode: every path naming it finds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tarvik {

class OpenDbFiles final {
public:
    using Key = std::pair<std::uint64_t, std::uint64_t>; // device, inode

    // The key of the file at path; none when there is no such file.
    static std::optional<Key> KeyOf(const std::string& path);
    // A connection opened the file, or closed it again; counted per connection.
    static void Add(const Key& key);
    static void Remove(const Key& key);
    // Whether a connection of this process has the file at path open.
    static bool Contains(const std::string& path);
};

} // namespace tarvik
