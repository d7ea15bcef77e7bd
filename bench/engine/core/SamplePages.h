// HTML list pages with GBK text, made up the same way on every run, and the rules that cut one
// record out of each row.
#pragma once

#include "Rule.h"

#include <string>

namespace tarvik::bench {

constexpr int RowsPerPage = 1000; // about 300 KB

// A list page of the given rows (rows of about 300 bytes), with a pager near its end.
std::string ListPage(int rows);
// Five rules: link, title, price, date and description. Rich rules make the link absolute and
// take the description with its tags, which are stripped; plain rules take text only. Clean
// rules are rich ones that also decode character references and tidy blanks.
enum class Cleaning { Plain, Rich, Clean };
RuleList ListPageRules(Cleaning cleaning);

constexpr const char* PageUrl = "http://www.example.com/list/index.asp?page=1";
constexpr const char* MarkerNearEnd = "<div class=\"pager\">";
constexpr const char* MarkerAbsent = "<div id=\"absent\">";

} // namespace tarvik::bench
