// The task's page list with its cursor on the first page not taken.
#include "UrlList.h"

namespace tarvik {

// Counts a page that arrives already taken, so TakenCount and EveryPageTaken agree with the "V"
// entries without scanning the list.
void UrlList::Append(bool taken, std::int32_t found, std::string url, std::int64_t ledgerRow) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back({taken, found, std::move(url), ledgerRow});
    m_takenCount += taken ? 1 : 0;
}

void UrlList::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    // The cursor is reset with the entries, so TakeNext on a refilled list starts again from its
    // first page.
    m_firstOpen = 0;
    m_takenCount = 0;
}

std::size_t UrlList::Count() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::size_t UrlList::TakenCount() const {
    std::lock_guard lock(m_mutex);
    return m_takenCount;
}

bool UrlList::EveryPageTaken() const {
    std::lock_guard lock(m_mutex);
    return m_takenCount == m_entries.size();
}

UrlEntry UrlList::At(std::size_t index) const {
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock; index must be below Count(), since it is not checked
    // here.
    return m_entries[index];
}

std::optional<TakenPage> UrlList::TakeNext() {
    std::lock_guard lock(m_mutex);
    // The cursor skips pages that were appended as taken. Example: entries V, V, N move it from 0
    // to 2; page 2 is returned and the cursor is left at 3.
    while (m_firstOpen < m_entries.size() && m_entries[m_firstOpen].taken) {
        ++m_firstOpen;
    }
    if (m_firstOpen == m_entries.size()) {
        return std::nullopt;
    }
    UrlEntry& entry = m_entries[m_firstOpen++];
    entry.taken = true;
    ++m_takenCount;
    return TakenPage{entry.found, entry.url, entry.ledgerRow};
}

} // namespace tarvik
