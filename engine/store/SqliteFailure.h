// SQLite's failures in sentences a user can act on, the database file named: read-only, full
// disk, locked by another program, not a database, damaged, cannot be opened.
#pragma once

#include <string>

namespace tarvik {

class SqliteFailure final {
public:
    // The sentence for a failed call's extended result code and the system's errno (for a file
    // that could not be opened or read), or "" for a failure of the statement itself (a wrong
    // column, a broken constraint), which the engine's own text describes.
    static std::string Cause(int extendedCode, int systemErrno, const std::string& path);
};

} // namespace tarvik
