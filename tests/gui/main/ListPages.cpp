// The loopback site: every list page is made on request from its number.
#include "LoopbackSite.h"

#include <chrono>

namespace tarvik {

LoopbackSite::LoopbackSite(int recordsPerPage, int delayMs) {
    m_server.Get(R"(/list_(\d+)\.htm)", [recordsPerPage, delayMs](const httplib::Request& request,
                                                                  httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::string body = "<html><body><ul>";
        for (int i = 1; i <= recordsPerPage; ++i) {
            body += "<li>page " + request.matches[1].str() + " item " + std::to_string(i) + "</li>";
        }
        response.set_content(body + "</ul></body></html>", "text/html");
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
}

LoopbackSite::~LoopbackSite() {
    m_server.stop();
    m_thread.join();
}

std::string LoopbackSite::Url() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/list_*.htm";
}

} // namespace tarvik
