// The pages the runtime and CLI tests gather from: numbered list pages of records, each record
// linking to a detail page, UTF-8 and GBK variants, and a page of links for list-page mode.
#pragma once

#include "LoopbackSite.h"

#include <map>
#include <string>
#include <vector>

namespace tarvik::test {

// Records on every list page, unless the test asks for another number.
constexpr int RecordsPerPage = 5;

// The record text of record j on page i: "T<i>-<j>".
std::string RecordTitle(int page, int record);

// Every record title of list pages 1 to pages, each counted once.
std::map<std::string, int> TitleCounts(int pages, int perPage = RecordsPerPage);

// The list pages (/list_<n>.htm, slow), their details (/d/<n>_<j>.htm), the UTF-8 list pages
// (/u/list_<n>.htm), /full.htm, /quote.htm and /links/index.htm; anything else is 404.
std::vector<LoopbackPage> RecordPages(int perPage = RecordsPerPage);

// The same pages, but the detail pages are the slow ones and the list pages answer at once: the
// workers take the list pages' texts from the seeding, so a run whose records each fetch their
// detail page (TestApp::DetailTask) still lasts as long as the test needs.
std::vector<LoopbackPage> SlowDetailPages(int perPage = RecordsPerPage);

} // namespace tarvik::test
