// What a worker keeps between the records of a page when rules cut by selector: each selector
// compiled once, and the page it is cutting parsed once.
#pragma once

#include "HtmlSelection.h"

#include <cstdint>
#include <map>
#include <utility>

namespace tarvik {

class PageSelections final {
public:
    // The compiled selector, or null when it cannot be read (its rule then finds nothing).
    const HtmlSelector* Selector(int selectorType, const std::string& text);
    // The parsed page, parsed again only when another page comes; null if parsing failed.
    const HtmlDocument* Document(std::string_view page);

private:
    // Selectors a worker holds at most: a task has a few dozen rules.
    static constexpr std::size_t MaxSelectors = 256;

    std::map<std::pair<int, std::string>, std::unique_ptr<HtmlSelector>> m_selectors;
    std::unique_ptr<HtmlDocument> m_document;
    const char* m_pageData = nullptr;
    std::size_t m_pageSize = 0;
    std::uint64_t m_pageSample = 0;
};

} // namespace tarvik
