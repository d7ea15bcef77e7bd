// A small news site on 127.0.0.1 for the new user's flow: numbered list pages whose items link
// to detail pages, all in UTF-8 with Chinese text, as a real site would serve them.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace tarvik {

class FlowSite final {
public:
    static constexpr int ItemsPerPage = 4;

    FlowSite();
    ~FlowSite();
    FlowSite(const FlowSite&) = delete;
    FlowSite& operator=(const FlowSite&) = delete;

    // The wildcard address of the list pages ("list_*.htm").
    std::string ListUrl() const;
    // The texts the pages carry for item `item` of list page `page`.
    static std::string Title(int page, int item);
    static std::string Body(int page, int item);

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace tarvik
