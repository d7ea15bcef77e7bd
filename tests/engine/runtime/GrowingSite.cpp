// Pages of the growing news site.
#include "GrowingSite.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

namespace tarvik::test {

std::string GrowingSite::Title(int item) {
    return "N" + std::to_string(item);
}

GrowingSite::GrowingSite(int perPage, int items)
    : m_server(std::make_unique<httplib::Server>()), m_perPage(perPage), m_items(items) {
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string& path = request.path;
        int delay = 0;
        {
            std::lock_guard lock(m_mutex);
            ++m_hits[path];
            delay = m_delayMs;
        }
        std::string body;
        if (path.starts_with("/list_") && path.ends_with(".htm")) {
            if (delay > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            }
            body = ListPage(std::atoi(path.c_str() + 6));
        } else if (path.starts_with("/d/") && path.ends_with(".htm")) {
            const std::string item = path.substr(3, path.size() - 7);
            body = "<html><body><h1>Detail " + item + "</h1><p>Body " + item + "</p></body></html>";
        } else {
            response.status = 404;
        }
        response.set_content(body, "text/html");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

GrowingSite::~GrowingSite() {
    m_server->stop();
    m_thread.join();
}

std::string GrowingSite::ListPage(int page) const {
    std::lock_guard lock(m_mutex);
    std::string body = "<html><body>\r\n";
    for (int rank = (page - 1) * m_perPage; rank < page * m_perPage; ++rank) {
        const int item = m_items - rank;
        if (item >= 1) {
            body += "<li><b>" + Title(item) + "</b><a href=\"d/" + std::to_string(item) +
                    ".htm\">more</a></li>\r\n";
        }
    }
    return body + "</body></html>\r\n";
}

std::string GrowingSite::Base() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void GrowingSite::Grow(int items) {
    std::lock_guard lock(m_mutex);
    m_items += items;
}

void GrowingSite::SetDelayMs(int delay) {
    std::lock_guard lock(m_mutex);
    m_delayMs = delay;
}

int GrowingSite::Hits(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_hits.find(path);
    return it == m_hits.end() ? 0 : it->second;
}

int GrowingSite::DetailHits() const {
    std::lock_guard lock(m_mutex);
    int total = 0;
    for (const auto& [path, hits] : m_hits) {
        total += path.starts_with("/d/") ? hits : 0;
    }
    return total;
}

int GrowingSite::MostDetailHits() const {
    std::lock_guard lock(m_mutex);
    int most = 0;
    for (const auto& [path, hits] : m_hits) {
        most = path.starts_with("/d/") ? std::max(most, hits) : most;
    }
    return most;
}

std::vector<std::string> GrowingSite::Titles() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> titles;
    for (int item = 1; item <= m_items; ++item) {
        titles.push_back(Title(item));
    }
    std::sort(titles.begin(), titles.end());
    return titles;
}

} // namespace tarvik::test
