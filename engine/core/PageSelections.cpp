// A page is known again by where its text lies, its length and a sample of its bytes: the worker
// calls once a record with the same text, and hashing the whole page each time would cost more
// than the records.
#include "PageSelections.h"

namespace tarvik {
namespace {

// About 256 bytes spread over the page and its last 64, mixed (FNV-1a): a different page of the
// same length put where the last one lay differs in these.
std::uint64_t Sample(std::string_view page) {
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    const std::size_t step = page.size() / 256 + 1;
    for (std::size_t i = 0; i < page.size(); i += step) {
        mix(static_cast<unsigned char>(page[i]));
    }
    for (std::size_t i = page.size() > 64 ? page.size() - 64 : 0; i < page.size(); ++i) {
        mix(static_cast<unsigned char>(page[i]));
    }
    return hash;
}

} // namespace

const HtmlSelector* PageSelections::Selector(int selectorType, const std::string& text) {
    auto key = std::make_pair(selectorType, text);
    if (const auto found = m_selectors.find(key); found != m_selectors.end()) {
        return found->second.get();
    }
    if (m_selectors.size() >= MaxSelectors) {
        m_selectors.clear();
    }
    std::string error;
    auto compiled = PageHtmlEngine().Compile(selectorType, text, error);
    return m_selectors.emplace(std::move(key), std::move(compiled)).first->second.get();
}

const HtmlDocument* PageSelections::Document(std::string_view page) {
    const std::uint64_t sample = Sample(page);
    if (m_document == nullptr || page.data() != m_pageData || page.size() != m_pageSize ||
        sample != m_pageSample) {
        m_document = PageHtmlEngine().Parse(page);
        m_pageData = page.data();
        m_pageSize = page.size();
        m_pageSample = sample;
    }
    return m_document.get();
}

} // namespace tarvik
