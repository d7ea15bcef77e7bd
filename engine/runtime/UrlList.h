// The pages of a task: per page its state ("N" to visit, "V" taken), the records already found
// on it and its address. Taking the next page does not walk the list from its start again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

// ledgerRow: in a run that retries failed pages, the page's row in the failed-page ledger.
struct UrlEntry {
    bool taken = false; // "V"
    std::int32_t found = 0;
    std::string url;
    std::int64_t ledgerRow = 0;
};

struct TakenPage {
    std::int32_t found = 0;
    std::string url;
    std::int64_t ledgerRow = 0;
};

// The list locks itself, so that workers take pages without the task's lock (which a worker
// storing its batch holds meanwhile) while the window reads the counts.
class UrlList final {
public:
    void Append(bool taken, std::int32_t found, std::string url, std::int64_t ledgerRow = 0);
    void Clear();
    std::size_t Count() const;
    // Pages in state "V": appended so or taken since.
    std::size_t TakenCount() const;
    bool EveryPageTaken() const;
    UrlEntry At(std::size_t index) const;

    // Marks the first page not yet taken as taken and returns its count and address. Pages
    // only ever turn from "N" to "V" while the list lives, so the first page not taken never
    // moves backwards and a cursor finds it in constant time per page.
    std::optional<TakenPage> TakeNext();

private:
    mutable std::mutex m_mutex;
    std::vector<UrlEntry> m_entries;
    std::size_t m_firstOpen = 0;
    std::size_t m_takenCount = 0;
};

} // namespace tarvik
