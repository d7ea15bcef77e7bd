// The first storage fault of a task's run (a full disk, a read-only file or folder, an I/O error,
// a failed sync): noted by whichever thread meets it, it ends the run, which pauses instead of
// ending, and its message tells the user what to do.
#pragma once

#include "DbError.h"

#include <atomic>
#include <mutex>
#include <string>

namespace tarvik {

class TaskFault final {
public:
    // Keeps the error's message when it is a storage fault and none is kept yet; true for a
    // storage fault (kept now or earlier).
    bool Note(const DbError& error);
    // Keeps a fault found otherwise (a folder where no file can be made).
    void Note(StorageFaultKind kind, const std::string& folder, const std::string& detail);
    // A fault was noted in this run: the workers take no further page.
    bool Raised() const { return m_raised.load(); }
    // The message for the user ("" when none was noted).
    std::string Message() const;
    // A new run starts without a fault.
    void Clear();

private:
    std::atomic<bool> m_raised{false};
    mutable std::mutex m_mutex;
    std::string m_message;
};

} // namespace tarvik
