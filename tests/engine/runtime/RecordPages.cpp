// Pages of the record site, each made on request from the numbers in its path.
#include "RecordPages.h"

namespace tarvik::test {

namespace {
// Wraps content in a minimal html/body page with CRLF line ends; the status defaults to 200, and
// the catch-all entry passes 404.
LoopbackReply Html(const std::string& content, int status = 200) {
    return {"<html><body>\r\n" + content + "</body></html>\r\n", "text/html", status};
}

// The list page of this number, its records each written by item(page, record).
template <typename Item> LoopbackReply ListPage(const std::string& number, int perPage, Item item) {
    // The page number comes from the digits the pattern captured, so "/list_3.htm" gives page 3
    // and records T3-1 to T3-5 with the default count.
    const int page = std::stoi(number);
    std::string body;
    for (int j = 1; j <= perPage; ++j) {
        body += item(page, j);
    }
    return Html(body);
}

} // namespace

// For example, RecordTitle(3, 2) gives "T3-2", the same text the list pages write inside <b>.
std::string RecordTitle(int page, int record) {
    return "T" + std::to_string(page) + "-" + std::to_string(record);
}

std::map<std::string, int> TitleCounts(int pages, int perPage) {
    std::map<std::string, int> titles;
    for (int page = 1; page <= pages; ++page) {
        for (int j = 1; j <= perPage; ++j) {
            // Titles never repeat, so every value stays 1; TitleCounts(2, 5) holds the ten titles
            // T1-1 to T2-5.
            titles[RecordTitle(page, j)] = 1;
        }
    }
    return titles;
}

std::vector<LoopbackPage> SlowDetailPages(int perPage) {
    std::vector<LoopbackPage> pages = RecordPages(perPage);
    for (LoopbackPage& page : pages) {
        // The test is on the path pattern, so only "/d/(.*)\.htm" turns slow, and every other
        // entry, the list pages included, is set to answer at once.
        page.slow = page.path.starts_with("/d/");
    }
    return pages;
}

std::vector<LoopbackPage> RecordPages(int perPage) {
    return {
        {R"(/list_(\d+)\.htm)",
         [perPage](const std::vector<std::string>& match) {
             // The detail link is relative ("d/3_2.htm"), so it resolves against the list page's
             // own folder.
             return ListPage(match[1], perPage, [](int page, int j) {
                 return "<li><b>" + RecordTitle(page, j) + "</b><a href=\"d/" +
                        std::to_string(page) + "_" + std::to_string(j) + ".htm\">more</a></li>\r\n";
             });
         },
         true},
        {R"(/d/(.*)\.htm)",
         [](const std::vector<std::string>& match) {
             return Html("<h1>Detail " + match[1] + "</h1><p>Body of " + match[1] + "</p>");
         }},
        {R"(/u/list_(\d+)\.htm)",
         [perPage](const std::vector<std::string>& match) {
             return ListPage(match[1], perPage, [](int page, int j) {
                 // The UTF-8 variant puts fixed text before each title and has no detail link.
                 return "<li><b>标题" + RecordTitle(page, j) + "</b></li>\r\n";
             });
         }},
        {R"(/full\.htm)",
         [](const std::vector<std::string>&) {
             return Html(
                 "<li><b>A</b><i>x</i></li><li><b>B</b><i></i></li><li><b>C</b><i>z</i></li>");
         }},
        {R"(/quote\.htm)",
         [](const std::vector<std::string>&) {
             // Record texts holding a quote, a comma and a raw newline.
             return Html("<li><b>say \"hi\", ok</b></li><li><b>line\nbreak</b></li>");
         }},
        {R"(/links/index\.htm)",
         [](const std::vector<std::string>&) {
             // Three link forms: parent-relative, root-relative and folder-relative, the last two
             // written with nothing between them.
             return Html(
                 "[url]../list_2.htm[/url] and [url]/list_1.htm[/url][url]sub/list_3.htm[/url]");
         }},
        {".*", [](const std::vector<std::string>&) { return Html("", 404); }},
    };
}

} // namespace tarvik::test
