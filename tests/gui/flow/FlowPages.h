// A small news site for the new user's flow: numbered list pages whose items link to detail
// pages, all in UTF-8 with Chinese text, as a real site would serve them.
#pragma once

#include "LoopbackSite.h"

#include <string>
#include <vector>

namespace tarvik {

class FlowPages final {
public:
    static constexpr int ItemsPerPage = 4;
    // The list pages (/list_<n>.htm) and their items' detail pages.
    static std::vector<test::LoopbackPage> Pages();
    // The wildcard address of the list pages of a site that serves them.
    static std::string ListUrl(const test::LoopbackSite& site);
    // The texts the pages carry for item `item` of list page `page`.
    static std::string Title(int page, int item);
    static std::string Body(int page, int item);
};

} // namespace tarvik
