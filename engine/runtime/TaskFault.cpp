// The first storage fault wins: the later ones are its consequences.
#include "TaskFault.h"

namespace tarvik {

// An error that is not a storage fault returns false and leaves the kept message and the raised
// flag as they were.
bool TaskFault::Note(const DbError& error) {
    if (error.Fault() == StorageFaultKind::None) {
        return false;
    }
    Note(error.Fault(), error.Folder(), error.what());
    return true;
}

void TaskFault::Note(StorageFaultKind kind, const std::string& folder, const std::string& detail) {
    std::lock_guard lock(m_mutex);
    // Only the first fault's message is kept. Every later one still sets the flag, and Clear
    // resets both under the same lock.
    if (m_message.empty()) {
        m_message = StorageFault::Message(kind, folder, detail);
    }
    m_raised.store(true);
}

std::string TaskFault::Message() const {
    std::lock_guard lock(m_mutex);
    return m_message;
}

void TaskFault::Clear() {
    std::lock_guard lock(m_mutex);
    m_message.clear();
    m_raised.store(false);
}

} // namespace tarvik
