// How many records a page is expected to give, counted while the page list is seeded: the
// elements of the task's record selector, else the cuts of its first rule that cuts (the blocks
// between its markers, or its selector's elements), each counted as the extraction walks them.
#pragma once

#include "Rule.h"

#include <string>
#include <string_view>

namespace tarvik {

class RecordCounter final {
public:
    // From the task's record selector (type 0 for none) and its rules.
    RecordCounter(int recordSelType, std::string recordSelector, const RuleList& rules);

    // The records expected on the page (engine text). Safe on several threads at once: each call
    // compiles its selector and parses the page for itself.
    int Count(std::string_view page) const;

private:
    // The selector's elements in document order, each starting at or after the end of the one
    // counted before it (an element inside a counted one is part of that record); a string
    // result, which stands nowhere, is one record when there is one.
    int CountSelected(std::string_view page) const;

    int m_selType = 0; // SelectorType of what is counted; Markers: m_begin and m_end
    std::string m_selector;
    std::string m_begin;
    std::string m_end;
};

} // namespace tarvik
