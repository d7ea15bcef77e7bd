// Pages of the loopback site.
#include "LoopbackSite.h"

#include <httplib.h>

#include <chrono>

namespace tarvik::test {

namespace {
// "/x/list_12.htm" -> 12, or -1.
int PageNumber(const std::string& path, const std::string& prefix) {
    // The path needs both the prefix and ".htm". For "/list_12.htm" with prefix "/list_", the
    // digits run from 6 for 12 − 6 − 4 = 2 characters, giving "12". "/u/list_3.htm" does not match
    // "/list_".
    if (!path.starts_with(prefix) || !path.ends_with(".htm")) {
        return -1;
    }
    const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - 4);
    return digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos
               ? -1
               : std::stoi(digits);
}
} // namespace

std::string LoopbackSite::Title(int page, int record) {
    return "T" + std::to_string(page) + "-" + std::to_string(record);
}

LoopbackSite::LoopbackSite(int perPage)
    : m_server(std::make_unique<httplib::Server>()), m_perPage(perPage) {
    // One handler takes every GET path, so each request is counted before the page is chosen.
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::string path = request.path;
        const bool proxied = path.starts_with("http://");
        if (proxied) {
            const std::size_t slash = path.find('/', std::string("http://").size());
            path = slash == std::string::npos ? "/" : path.substr(slash);
        }
        int delay = 0;
        int fault = 0;
        {
            // Everything shared is read and changed under the lock, but the delay is copied out so
            // the sleep happens after the lock is released and does not hold up other requests.
            std::lock_guard lock(m_mutex);
            ++m_hits[path];
            m_proxiedHits += proxied ? 1 : 0;
            m_arrivals.push_back(std::chrono::steady_clock::now());
            auto& headers = m_lastHeaders[path];
            headers.clear();
            for (const auto& [name, value] : request.headers) {
                headers.emplace(name, value);
            }
            delay = m_delayMs;
            // `operator[]` makes an empty queue for a path with no faults. Each request uses at
            // most one scripted status, and a faulted request is still counted.
            auto& faults = m_faults[path];
            if (!faults.empty()) {
                fault = faults.front();
                faults.pop_front();
            }
        }
        if (fault != 0) {
            response.status = fault;
            response.set_content("busy", "text/html");
            return;
        }
        std::string body = "<html><body>\r\n";
        // Only list pages wait for the delay. Page 0 is served too, and each list item links to
        // "d/<page>_<record>.htm" relative to the list page.
        if (const int page = PageNumber(path, "/list_"); page >= 0) {
            if (delay > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            }
            for (int j = 1; j <= m_perPage; ++j) {
                body += "<li><b>" + Title(page, j) + "</b><a href=\"d/" + std::to_string(page) +
                        "_" + std::to_string(j) + ".htm\">more</a></li>\r\n";
            }
        } else if (path.starts_with("/d/")) {
            // "/d/3_2.htm" has length 10, so this takes 3 characters from position 3, which gives
            // "3_2".
            const std::string key = path.substr(3, path.size() - 7);
            body += "<h1>Detail " + key + "</h1><p>Body of " + key + "</p>";
        } else if (const int page = PageNumber(path, "/u/list_"); page >= 0) {
            for (int j = 1; j <= m_perPage; ++j) {
                body += "<li><b>标题" + Title(page, j) + "</b></li>\r\n";
            }
        } else if (path == "/full.htm") {
            body += "<li><b>A</b><i>x</i></li><li><b>B</b><i></i></li><li><b>C</b><i>z</i></li>";
        } else if (path == "/quote.htm") {
            body += "<li><b>say \"hi\", ok</b></li><li><b>line\nbreak</b></li>";
        } else if (path == "/links/index.htm") {
            body += "[url]../list_2.htm[/url] and [url]/list_1.htm[/url][url]sub/list_3.htm[/url]";
        } else {
            // A 404 still gets the empty html skeleton as its body.
            response.status = 404;
        }
        body += "</body></html>\r\n";
        response.set_content(body, "text/html");
    });
    // Binding to any free port first makes `Base` usable at once. The constructor waits until the
    // server runs so that a request made right after construction is answered.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// `stop` makes `listen_after_bind` return, which lets the join finish.
LoopbackSite::~LoopbackSite() {
    m_server->stop();
    m_thread.join();
}

std::string LoopbackSite::Base() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

int LoopbackSite::Hits(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_hits.find(path);
    return it == m_hits.end() ? 0 : it->second;
}

int LoopbackSite::TotalHits() const {
    std::lock_guard lock(m_mutex);
    int total = 0;
    for (const auto& [path, hits] : m_hits) {
        total += hits;
    }
    return total;
}

void LoopbackSite::SetDelayMs(int delay) {
    std::lock_guard lock(m_mutex);
    m_delayMs = delay;
}

void LoopbackSite::SetFaults(const std::string& path, std::vector<int> statuses) {
    std::lock_guard lock(m_mutex);
    // The new queue replaces any statuses still left for the path.
    m_faults[path] = std::deque<int>(statuses.begin(), statuses.end());
}

std::vector<std::chrono::steady_clock::time_point> LoopbackSite::Arrivals() const {
    std::lock_guard lock(m_mutex);
    // A copy is returned under the lock, so callers can read it while requests keep arriving.
    return m_arrivals;
}

int LoopbackSite::ProxiedHits() const {
    std::lock_guard lock(m_mutex);
    return m_proxiedHits;
}

std::string LoopbackSite::LastHeader(const std::string& path, const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const auto headers = m_lastHeaders.find(path);
    if (headers == m_lastHeaders.end()) {
        return {};
    }
    const auto value = headers->second.find(name);
    return value == headers->second.end() ? std::string() : value->second;
}

} // namespace tarvik::test
