// The flow's news site: list pages link their items with relative addresses to detail pages;
// every page is made on request from its numbers.
#include "FlowPages.h"

namespace tarvik {

namespace {

// Every page is served with this content type, matching the utf-8 meta in its head.
constexpr const char* Html = "text/html; charset=utf-8";

// Wraps a title and body content in a minimal HTML page.
test::LoopbackReply Page(const std::string& title, const std::string& content) {
    return {"<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" +
                content + "</body></html>",
            Html};
}

} // namespace

std::vector<test::LoopbackPage> FlowPages::Pages() {
    return {
        {R"(/list_(\d+)\.htm)",
         [](const std::vector<std::string>& match) {
             // match[1] is the page number the pattern captured, so "/list_2.htm" gives page 2.
             const int page = std::stoi(match[1]);
             std::string items = "<ul class=\"news\">";
             // Page 2, for instance, links "detail_2_1.htm" to "detail_2_4.htm". Each link is
             // relative and shows Title(2, i) as its text.
             for (int item = 1; item <= ItemsPerPage; ++item) {
                 items += "<li><a href=\"detail_" + std::to_string(page) + "_" +
                          std::to_string(item) + ".htm\">" + Title(page, item) + "</a></li>";
             }
             return Page("新闻列表", items + "</ul>");
         }},
        {R"(/detail_(\d+)_(\d+)\.htm)",
         [](const std::vector<std::string>& match) {
             const int page = std::stoi(match[1]);
             const int item = std::stoi(match[2]);
             // The title appears in both the head and an h1, and the body sits in div id="body".
             // That div is what the flow's body rule cuts out.
             return Page(Title(page, item), "<h1>" + Title(page, item) +
                                                "</h1><div id=\"body\"><p>" + Body(page, item) +
                                                "</p></div>");
         }},
    };
}

std::string FlowPages::ListUrl(const test::LoopbackSite& site) {
    // The "*" is left for the task's page range to fill, giving list_1.htm, list_2.htm and so on.
    return site.Base() + "/list_*.htm";
}

std::string FlowPages::Title(int page, int item) {
    return "第" + std::to_string(page) + "页新闻" + std::to_string(item);
}

std::string FlowPages::Body(int page, int item) {
    return "本地新闻正文，列表第" + std::to_string(page) + "页第" + std::to_string(item) + "条。";
}

} // namespace tarvik
