// The sample list pages: rows of links, GBK titles and descriptions, prices and dates.
#include "SamplePages.h"

#include <random>

namespace tarvik::bench {

namespace {

// Common hanzi: lead bytes 0xB0-0xD7, trail bytes 0xA1-0xFE.
std::string Hanzi(std::mt19937& random, int count) {
    // Two bytes per character: the lead is 0xB0 plus 0 to 0x27 and the trail is 0xA1 plus 0 to
    // 0x5D, so count 12 gives 24 bytes.
    std::string text;
    for (int i = 0; i < count; ++i) {
        text.push_back(static_cast<char>(0xB0 + random() % 0x28));
        text.push_back(static_cast<char>(0xA1 + random() % 0x5E));
    }
    return text;
}

// clean turns on both bEntity and bTrim. fid "0" matches the parent "0" that the benchmarks pass
// to ExtractRecord.
void AppendRule(RuleList& rules, int id, const char* begin, const char* end, bool url, bool clean) {
    RlTNode node;
    node.fid = "0";
    node.rlBegin = begin;
    node.rlEnd = end;
    node.bUrl = url;
    node.bEntity = clean;
    node.bTrim = clean;
    rules.Append(std::to_string(id), std::make_unique<TRule>(node));
}

} // namespace

std::string ListPage(int rows) {
    // With a fixed seed and the generator drawn in the same order, every run gets the same bytes.
    // ListPage(2000) also starts with the same title and first 1,000 rows as ListPage(1000).
    std::mt19937 random(7);
    std::string page = "<html><head><title>" + Hanzi(random, 8) +
                       "</title></head>\r\n<body><table class=\"list\">\r\n";
    for (int row = 0; row < rows; ++row) {
        // Each row's link holds its row number. The price runs from 0.00 to 9999.00, the month
        // from 1 to 9, and the day from 10 to 19.
        page += "<tr class=\"row\"><td class=\"t\"><a href=\"/item/" + std::to_string(row) +
                ".htm\" target=\"_blank\">" + Hanzi(random, 12) + "</a></td>\r\n<td class=\"p\">" +
                std::to_string(random() % 10000) + ".00" + "</td><td class=\"d\">2024-0" +
                std::to_string(1 + random() % 9) + "-1" + std::to_string(random() % 10) +
                "</td>\r\n<td class=\"c\">" + Hanzi(random, 20) + "<b>" + Hanzi(random, 4) +
                "</b>" + Hanzi(random, 16) + "<br></td></tr>\r\n";
    }
    page += std::string("</table>") + MarkerNearEnd + "<a href=\"?page=2\">" + Hanzi(random, 3) +
            "</a></div></body></html>\r\n";
    return page;
}

RuleList ListPageRules(Cleaning cleaning) {
    const bool clean = cleaning == Cleaning::Clean;
    // Clean implies rich, and Plain sets neither.
    const bool rich = cleaning == Cleaning::Rich || clean;
    RuleList rules;
    AppendRule(rules, 1, "<td class=\"t\"><a href=\"", "\"", rich, clean);
    AppendRule(rules, 2, "target=\"_blank\">", "</a>", false, clean);
    AppendRule(rules, 3, "<td class=\"p\">", "</td>", false, clean);
    AppendRule(rules, 4, "<td class=\"d\">", "</td>", false, clean);
    // Plain rules end the description at "<b>", which takes only its first 20 hanzi. Rich ones run
    // to "</td></tr>", which takes in the <b> part and the <br>.
    AppendRule(rules, 5, "<td class=\"c\">", rich ? "</td></tr>" : "<b>", false, clean);
    return rules;
}

} // namespace tarvik::bench
