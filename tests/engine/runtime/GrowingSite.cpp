// Pages of the growing news site.
#include "GrowingSite.h"

#include <algorithm>

namespace tarvik::test {

// "N" followed by the item number. Sorted as text, "N10" comes before "N2".
std::string GrowingSite::Title(int item) {
    return "N" + std::to_string(item);
}

GrowingSite::GrowingSite(int perPage, int items) : m_perPage(perPage), m_items(items) {
    // The list route reads the item count when each page is served, not when the route is built.
    m_site = std::make_unique<LoopbackSite>(std::vector<LoopbackPage>{
        {R"(/list_(\d+)\.htm)",
         [this](const std::vector<std::string>& match) {
             return LoopbackReply{ListPage(std::stoi(match[1]))};
         },
         true},
        {R"(/d/(\d+)\.htm)",
         [](const std::vector<std::string>& match) {
             return LoopbackReply{"<html><body><h1>Detail " + match[1] + "</h1><p>Body " +
                                  match[1] + "</p></body></html>"};
         }},
    });
}

std::string GrowingSite::ListPage(int page) const {
    // Reads the count once, so every row of a page comes from the same count.
    const int items = m_items;
    std::string body = "<html><body>\r\n";
    // Items are listed newest first. With 4 per page and 10 items, page 3 covers ranks 8..11, that
    // is items 2, 1, -1, -2, and only 2 and 1 are written.
    for (int rank = (page - 1) * m_perPage; rank < page * m_perPage; ++rank) {
        const int item = items - rank;
        if (item >= 1) {
            body += "<li><b>" + Title(item) + "</b><a href=\"d/" + std::to_string(item) +
                    ".htm\">more</a></li>\r\n";
        }
    }
    return body + "</body></html>\r\n";
}

int GrowingSite::DetailHits() const {
    int total = 0;
    for (const auto& [path, hits] : m_site->AllHits()) {
        total += path.starts_with("/d/") ? hits : 0;
    }
    return total;
}

// The most hits on any single detail page. A value above 1 means some detail page was fetched
// twice.
int GrowingSite::MostDetailHits() const {
    int most = 0;
    for (const auto& [path, hits] : m_site->AllHits()) {
        most = path.starts_with("/d/") ? std::max(most, hits) : most;
    }
    return most;
}

std::vector<std::string> GrowingSite::Titles() const {
    // One title per item from 1 to the current count, sorted as text to match the stored titles.
    std::vector<std::string> titles;
    for (int item = 1; item <= m_items; ++item) {
        titles.push_back(Title(item));
    }
    std::sort(titles.begin(), titles.end());
    return titles;
}

} // namespace tarvik::test
