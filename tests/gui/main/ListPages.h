// A small web site on 127.0.0.1 for the window tests and the demo: /list_<n>.htm pages, each
// with a fixed number of <li> items, served after a delay.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace tarvik {

class LoopbackSite final {
public:
    LoopbackSite(int recordsPerPage, int delayMs);
    ~LoopbackSite();
    LoopbackSite(const LoopbackSite&) = delete;
    LoopbackSite& operator=(const LoopbackSite&) = delete;

    // The wildcard address of the list pages.
    std::string Url() const;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace tarvik
