// A news site on the shared loopback site that gains items between runs: numbered list pages
// show the items newest first (so items move to later pages as new ones come), and each item
// links to its detail page.
#pragma once

#include "LoopbackSite.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::test {

class GrowingSite final {
public:
    GrowingSite(int perPage, int items);

    std::string Base() const { return m_site->Base(); }
    // New items come on top of page 1.
    void Grow(int items) { m_items += items; }
    // Makes list pages answer only after this many milliseconds (0: at once).
    void SetDelayMs(int delay) { m_site->SetDelayMs(delay); }
    int Hits(const std::string& path) const { return m_site->Hits(path); }
    // Requests for detail pages, and the most any one detail page was asked for.
    int DetailHits() const;
    int MostDetailHits() const;
    // The title of every item on the site, sorted.
    std::vector<std::string> Titles() const;

    // "N<item>", the key of the item.
    static std::string Title(int item);

private:
    std::string ListPage(int page) const;

    const int m_perPage;
    std::atomic<int> m_items;
    std::unique_ptr<LoopbackSite> m_site;
};

} // namespace tarvik::test
