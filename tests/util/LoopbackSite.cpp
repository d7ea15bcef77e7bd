// The loopback site: one handler takes every request, counts it and hands it to the first page
// whose pattern matches its path.
#include "LoopbackSite.h"

#include <httplib.h>

#include <chrono>
#include <regex>

namespace tarvik::test {

struct LoopbackSite::Route {
    std::regex path;
    LoopbackPage page;
};

LoopbackSite::LoopbackSite(std::vector<LoopbackPage> pages, int delayMs)
    : m_server(std::make_unique<httplib::Server>()), m_delayMs(delayMs) {
    for (LoopbackPage& page : pages) {
        m_routes.push_back({std::regex(page.path), std::move(page)});
    }
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        int delay = 0;
        {
            std::lock_guard lock(m_mutex);
            ++m_hits[request.path];
            delay = m_delayMs;
        }
        for (const Route& route : m_routes) {
            std::smatch match;
            if (!std::regex_match(request.path, match, route.path)) {
                continue;
            }
            if (route.page.slow && delay > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            }
            const LoopbackReply reply =
                route.page.reply(std::vector<std::string>(match.begin(), match.end()));
            response.status = reply.status;
            response.set_content(reply.body, reply.contentType);
            return;
        }
        response.status = 404;
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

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

} // namespace tarvik::test
