// A web site served from 127.0.0.1 inside a test, made of the pages the test gives it; it counts
// every request per path, keeps when each came and the headers it carried, answers scripted
// failures, and serves requests that come through a proxy too. Started by the constructor, stopped
// by the destructor.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace tarvik::test {

// What a page answers.
struct LoopbackReply {
    std::string body;
    std::string contentType = "text/html";
    int status = 200;
    // Further response headers, name and value.
    std::vector<std::pair<std::string, std::string>> headers = {};
};

// The page that answers every path matching `path` (a regular expression over the whole path);
// reply gets the match, the path first and then its captured groups, and is called from the
// server's threads. A slow page answers only after the site's delay.
struct LoopbackPage {
    std::string path;
    std::function<LoopbackReply(const std::vector<std::string>& match)> reply;
    bool slow = false;
};

class LoopbackSite final {
public:
    // The first page whose path matches answers; a path no page matches gets 404.
    explicit LoopbackSite(std::vector<LoopbackPage> pages, int delayMs = 0);
    ~LoopbackSite();
    LoopbackSite(const LoopbackSite&) = delete;
    LoopbackSite& operator=(const LoopbackSite&) = delete;

    std::string Base() const; // "http://127.0.0.1:<port>"
    int Port() const { return m_port; }
    int Hits(const std::string& path) const;
    int TotalHits() const;
    // The requests of every path asked for so far.
    std::map<std::string, int> AllHits() const;
    // Makes the slow pages answer only after this many milliseconds (0: at once).
    void SetDelayMs(int delay);
    // The next requests of path answer these statuses, one each, before the page answers again.
    void SetFaults(const std::string& path, std::vector<int> statuses);
    // When every request arrived, in order.
    std::vector<std::chrono::steady_clock::time_point> Arrivals() const;
    // Requests that named a whole address, as they do through a proxy.
    int ProxiedHits() const;
    // A header of the last request of path ("" when none came).
    std::string LastHeader(const std::string& path, const std::string& name) const;
    // The request targets exactly as they stood on the request lines, percent escapes and all,
    // in the order the requests came.
    std::vector<std::string> Targets() const;

private:
    struct Route;

    std::vector<Route> m_routes;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_hits;
    std::map<std::string, std::deque<int>> m_faults;
    std::map<std::string, std::multimap<std::string, std::string>> m_lastHeaders;
    std::vector<std::chrono::steady_clock::time_point> m_arrivals;
    std::vector<std::string> m_targets;
    int m_proxiedHits = 0;
    int m_delayMs;
};

} // namespace tarvik::test
