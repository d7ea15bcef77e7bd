// Telling a damaged database file before anything writes to it, and keeping a damaged result
// database under a name of its own ("Task_<id>.damaged<N>.mdb") instead of replacing it.
#pragma once

#include <string>

namespace tarvik {

class DamagedDatabase final {
public:
    // Files up to this size get SQLite's whole-file check (every page read once); larger ones
    // only the header, the size the header gives and the schema, so that a big task does not
    // wait seconds at every start.
    static constexpr long long ThoroughCheckLimit = 64LL * 1024 * 1024;

    // "" when the file at path is sound, missing or cannot be read for a reason other than
    // damage (busy, no permission); else why it is damaged, in Chinese with SQLite's text in
    // parentheses where it has one. An empty file counts as damaged: it holds no tables.
    // Opens the file read-only.
    static std::string Check(const std::string& path);

    // Renames the file and its journal files to "<name>.damaged<N>.mdb" beside it (the first
    // free N) and returns the new path; "" when the rename failed (the file then stays).
    static std::string KeepAside(const std::string& path);

    // The damaged copy kept last for the database at path ("" when there is none).
    static std::string LatestKept(const std::string& path);

    // "任务 N 的数据库文件已损坏（reason），已改名保存为 <file>；…": the run's refusal, with what
    // to do next. keptPath "" when the rename failed.
    static std::string TaskMessage(const std::string& taskId, const std::string& reason,
                                   const std::string& keptPath);
};

} // namespace tarvik
