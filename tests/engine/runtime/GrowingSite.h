// A news site served from 127.0.0.1 that gains items between runs: numbered list pages show the
// items newest first (so items move to later pages as new ones come), each item links to its
// detail page, and every request is counted per path.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tarvik::test {

class GrowingSite final {
public:
    GrowingSite(int perPage, int items);
    ~GrowingSite();

    std::string Base() const; // "http://127.0.0.1:<port>"
    // New items come on top of page 1.
    void Grow(int items);
    // Makes list pages answer only after this many milliseconds (0: at once).
    void SetDelayMs(int delay);
    int Hits(const std::string& path) const;
    // Requests for detail pages, and the most any one detail page was asked for.
    int DetailHits() const;
    int MostDetailHits() const;
    // The title of every item on the site, sorted.
    std::vector<std::string> Titles() const;

    // "N<item>", the key of the item.
    static std::string Title(int item);

private:
    std::string ListPage(int page) const;

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    const int m_perPage;
    mutable std::mutex m_mutex;
    int m_items;
    int m_delayMs = 0;
    std::map<std::string, int> m_hits;
};

} // namespace tarvik::test
