// Compaction and repair of a database file: a compacted copy written beside it (name + ".bak")
// and renamed over it in one step, refused while the file is in use.
#pragma once

#include <functional>
#include <string>

namespace tarvik {

class DbCompaction {
public:
    static constexpr const char* TempSuffix = ".bak";

    enum class Result {
        Compacted,
        InUse,         // a task of this program or another process (its run lock) or another
                       // connection holds the file, or the
                       // file is no database, or the ".bak" name is taken
        ReplaceFailed, // the copy was made but could not take the file's place
    };

    // Whether a file is held by this program (the result database of a running task).
    using InUsePredicate = std::function<bool(const std::string& path)>;

    // Compacts path in place. The file is unchanged unless the result is Compacted.
    static Result Compact(const std::string& path, const InUsePredicate& inUse = {});

    // Whether two paths name the same existing file.
    static bool SameFile(const std::string& a, const std::string& b);
};

} // namespace tarvik
