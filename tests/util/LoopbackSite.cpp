// The loopback site: one handler takes every request, counts it and hands it to the first page
// whose pattern matches its path.
#include "LoopbackSite.h"

#include <httplib.h>

#include <chrono>
#include <regex>

namespace tarvik::test {

// Each page's pattern is compiled once, here; m_routes keeps the pages in their given order, which
// decides the answer when several patterns match.
struct LoopbackSite::Route {
    std::regex path;
    LoopbackPage page;
};

LoopbackSite::LoopbackSite(std::vector<LoopbackPage> pages, int delayMs)
    : m_server(std::make_unique<httplib::Server>()), m_delayMs(delayMs) {
    for (LoopbackPage& page : pages) {
        m_routes.push_back({std::regex(page.path), std::move(page)});
    }
    // The pattern ".*" sends every GET to this one handler. m_routes never changes after the
    // constructor, so the handler reads it without the lock.
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        // A request through a proxy names the whole address; the page is its path.
        std::string path = request.path;
        const bool proxied = path.starts_with("http://");
        if (proxied) {
            const std::size_t slash = path.find('/', std::string("http://").size());
            path = slash == std::string::npos ? "/" : path.substr(slash);
        }
        // The values needed later are copied out under the lock. The delay and the page's reply
        // then run unlocked, so a slow page does not hold up the counting of other requests.
        int delay = 0;
        int fault = 0;
        {
            std::lock_guard lock(m_mutex);
            ++m_hits[path];
            m_proxiedHits += proxied ? 1 : 0;
            m_arrivals.push_back(std::chrono::steady_clock::now());
            m_targets.push_back(request.target);
            // Only the last request's headers are kept: the path's entry is cleared and refilled
            // on every request.
            auto& headers = m_lastHeaders[path];
            headers.clear();
            for (const auto& [name, value] : request.headers) {
                headers.emplace(name, value);
            }
            delay = m_delayMs;
            // Each request takes one status off the front of its path's queue. After
            // SetFaults("/a", {503, 500}), the first request gets 503, the second 500, and the
            // third reaches the page.
            if (auto& faults = m_faults[path]; !faults.empty()) {
                fault = faults.front();
                faults.pop_front();
            }
        }
        if (fault != 0) {
            response.status = fault;
            response.set_content("busy", "text/html");
            return;
        }
        // regex_match needs the whole path to match, so the pattern "/a" does not answer "/a/b".
        for (const Route& route : m_routes) {
            std::smatch match;
            if (!std::regex_match(path, match, route.path)) {
                continue;
            }
            if (route.page.slow && delay > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            }
            const LoopbackReply reply =
                route.page.reply(std::vector<std::string>(match.begin(), match.end()));
            response.status = reply.status;
            response.set_content(reply.body, reply.contentType);
            for (const auto& [name, value] : reply.headers) {
                response.set_header(name, value);
            }
            return;
        }
        response.status = 404;
    });
    // The port is bound before the listening thread starts, so Port is known when the constructor
    // returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The constructor returns only once the server runs, so a request sent right after
    // construction is served.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// stop makes listen_after_bind return so the thread can be joined. Handlers reach this object
// through the captured pointer, so serving ends before the members go away.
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

std::map<std::string, int> LoopbackSite::AllHits() const {
    std::lock_guard lock(m_mutex);
    return m_hits;
}

void LoopbackSite::SetDelayMs(int delay) {
    std::lock_guard lock(m_mutex);
    m_delayMs = delay;
}

void LoopbackSite::SetFaults(const std::string& path, std::vector<int> statuses) {
    std::lock_guard lock(m_mutex);
    // The queue is replaced, not appended to; an empty list clears the path's remaining faults.
    m_faults[path] = std::deque<int>(statuses.begin(), statuses.end());
}

std::vector<std::chrono::steady_clock::time_point> LoopbackSite::Arrivals() const {
    std::lock_guard lock(m_mutex);
    return m_arrivals;
}

int LoopbackSite::ProxiedHits() const {
    std::lock_guard lock(m_mutex);
    return m_proxiedHits;
}

std::vector<std::string> LoopbackSite::Targets() const {
    std::lock_guard lock(m_mutex);
    return m_targets;
}

// An empty string comes back both for a path never requested and for a header its last request
// lacked.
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
