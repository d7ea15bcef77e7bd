// The task's page list with its cursor on the first page not taken.
#include "UrlList.h"

namespace tarvik {

void UrlList::Append(bool taken, std::int32_t found, std::string url, std::int64_t ledgerRow) {
    m_entries.push_back({taken, found, std::move(url), ledgerRow});
    m_takenCount += taken ? 1 : 0;
}

void UrlList::Clear() {
    m_entries.clear();
    m_firstOpen = 0;
    m_takenCount = 0;
}

std::optional<TakenPage> UrlList::TakeNext() {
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
