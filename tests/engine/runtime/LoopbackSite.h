// A small web site served from 127.0.0.1 inside a test: numbered list pages of records, each
// record linking to a detail page, UTF-8 and GBK variants, and a page of links for list-page
// mode. It counts every request per path, keeps when each came, answers scripted failures
// before a path's page, and serves requests sent to it as a proxy.
#pragma once

#include <chrono>
#include <deque>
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

class LoopbackSite final {
public:
    // perPage records on every list page; a list page number above pageCount serves no record.
    explicit LoopbackSite(int perPage = 5);
    ~LoopbackSite();

    std::string Base() const; // "http://127.0.0.1:<port>"
    int PerPage() const { return m_perPage; }
    int Hits(const std::string& path) const;
    int TotalHits() const;
    // Makes list pages answer only after this many milliseconds (0: at once).
    void SetDelayMs(int delay);
    // The next requests for path answer these HTTP statuses (with a short body) in turn; then
    // the path's page comes again. Replaces earlier faults of the path.
    void SetFaults(const std::string& path, std::vector<int> statuses);
    // When each request came, in order.
    std::vector<std::chrono::steady_clock::time_point> Arrivals() const;
    // Requests whose target named the whole address, as requests through a proxy do.
    int ProxiedHits() const;
    // A header's value on the latest request for path; empty when missing.
    std::string LastHeader(const std::string& path, const std::string& name) const;

    // The record text of record j on page i: "T<i>-<j>".
    static std::string Title(int page, int record);

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    int m_perPage;
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_hits;
    int m_delayMs = 0;
    std::map<std::string, std::deque<int>> m_faults;
    std::vector<std::chrono::steady_clock::time_point> m_arrivals;
    int m_proxiedHits = 0;
    std::map<std::string, std::multimap<std::string, std::string>> m_lastHeaders;
};

} // namespace tarvik::test
