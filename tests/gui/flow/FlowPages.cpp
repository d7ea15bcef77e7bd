// The flow's news site: list pages link their items with relative addresses to detail pages;
// every page is made on request from its numbers.
#include "FlowSite.h"

namespace tarvik {

namespace {

constexpr const char* Html = "text/html; charset=utf-8";

std::string Page(const std::string& title, const std::string& content) {
    return "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" +
           content + "</body></html>";
}

} // namespace

FlowSite::FlowSite() {
    m_server.Get(
        R"(/list_(\d+)\.htm)", [](const httplib::Request& request, httplib::Response& response) {
            const int page = std::stoi(request.matches[1].str());
            std::string items = "<ul class=\"news\">";
            for (int item = 1; item <= ItemsPerPage; ++item) {
                items += "<li><a href=\"detail_" + std::to_string(page) + "_" +
                         std::to_string(item) + ".htm\">" + Title(page, item) + "</a></li>";
            }
            response.set_content(Page("新闻列表", items + "</ul>"), Html);
        });
    m_server.Get(R"(/detail_(\d+)_(\d+)\.htm)", [](const httplib::Request& request,
                                                   httplib::Response& response) {
        const int page = std::stoi(request.matches[1].str());
        const int item = std::stoi(request.matches[2].str());
        response.set_content(Page(Title(page, item), "<h1>" + Title(page, item) +
                                                         "</h1><div id=\"body\"><p>" +
                                                         Body(page, item) + "</p></div>"),
                             Html);
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
}

FlowSite::~FlowSite() {
    m_server.stop();
    m_thread.join();
}

std::string FlowSite::ListUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/list_*.htm";
}

std::string FlowSite::Title(int page, int item) {
    return "第" + std::to_string(page) + "页新闻" + std::to_string(item);
}

std::string FlowSite::Body(int page, int item) {
    return "本地新闻正文，列表第" + std::to_string(page) + "页第" + std::to_string(item) + "条。";
}

} // namespace tarvik
