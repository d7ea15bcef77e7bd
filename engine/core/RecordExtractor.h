// Cutting one record out of a page with a task's rule tree.
#pragma once

#include "Rule.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarvik {

struct ExtractContext {
    RuleList* rules = nullptr;                            // the worker's own copy
    std::function<std::string(const std::string&)> fetch; // url -> page text ("" on failure)
    std::function<void()> recordStart;                    // at most once per top-level call
    // Set before each fetch: the address of the page the link was found on, whose charset the
    // link's query is sent in.
    std::string_view linkSource;
    // With a record selector each element it matches is one record, and the top-level rules are
    // cut inside it; type 0 means none.
    int recordSelType = 0;
    std::string recordSelector;
    // The compiled selectors and the parsed page, made when a selector is first used.
    std::shared_ptr<class PageSelections> selections;
};

// End position of the record found from start, or 0 when there is none. Called once a record
// with the same page text, so that a page is parsed once for all its records.
int ExtractRecord(ExtractContext& context, std::string_view url, std::string_view page,
                  std::string_view parent, int start);

} // namespace tarvik
