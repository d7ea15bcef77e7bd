// The list pages: every page is made on request from its number.
#include "ListPages.h"

namespace tarvik {

std::vector<test::LoopbackPage> ListPages(int recordsPerPage) {
    return {{R"(/list_(\d+)\.htm)",
             [recordsPerPage](const std::vector<std::string>& match) {
                 std::string body = "<html><body><ul>";
                 for (int i = 1; i <= recordsPerPage; ++i) {
                     body += "<li>page " + match[1] + " item " + std::to_string(i) + "</li>";
                 }
                 return test::LoopbackReply{body + "</ul></body></html>"};
             },
             true}};
}

std::string ListPagesUrl(const test::LoopbackSite& site) {
    return site.Base() + "/list_*.htm";
}

} // namespace tarvik
