// A small web site served from 127.0.0.1 inside a test: numbered list pages of records, each
// record linking to a detail page, UTF-8 and GBK variants, and a page of links for list-page
// mode. It counts every request per path.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
};

} // namespace tarvik::test
