// A log of a task or of a worker: pairs of a time text and a message, oldest first, under a
// small lock of its own so that its writer and the owning thread can both reach it.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

using LogEntry = std::pair<std::string, std::string>; // time text, message

class LogBook final {
public:
    void Append(std::string time, std::string message);
    // Appends the current time text and the message.
    void AppendNow(std::string message);
    void Clear();
    // Replaces the message of the last entry; its time stays. Nothing when empty.
    void ReplaceLastMessage(std::string message);

    std::size_t Size() const;
    // The last entry, or an empty pair.
    LogEntry Last() const;
    // The entry a log line names: the one at the index its payload carries (a worker that
    // reports several entries in one post names each), else the last; an empty pair when the
    // index is past the end.
    LogEntry Named(const std::string& payload) const;
    std::vector<LogEntry> Entries() const;

private:
    mutable std::mutex m_mutex;
    std::vector<LogEntry> m_entries;
};

} // namespace tarvik
