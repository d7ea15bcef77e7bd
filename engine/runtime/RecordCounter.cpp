// Counting a page's records for the progress, with the same engines the workers cut with.
#include "RecordCounter.h"

#include "HtmlSelection.h"
#include "PageFetcher.h"

namespace tarvik {

RecordCounter::RecordCounter(int recordSelType, std::string recordSelector, const RuleList& rules) {
    // A record selector of CSS or XPath decides alone, and the rules are not looked at.
    if (recordSelType == SelectorType::Css || recordSelType == SelectorType::XPath) {
        m_selType = recordSelType;
        m_selector = std::move(recordSelector);
        return;
    }
    // Only the first rule that is not Fixed counts; with none, nothing is set and the defaults
    // stay.
    for (int i = 0; i < rules.Count(); ++i) {
        const RlTNode& node = rules.Rule(i).Node();
        if (node.rType == RuleType::Fixed) {
            continue;
        }
        if (node.rlSelType == SelectorType::Css || node.rlSelType == SelectorType::XPath) {
            m_selType = node.rlSelType;
            m_selector = node.rlSelector;
        } else {
            m_begin = node.rlBegin;
            m_end = node.rlEnd;
        }
        return;
    }
}

int RecordCounter::Count(std::string_view page) const {
    if (m_selType == SelectorType::Markers) {
        return CountBlocks(page, m_begin, m_end);
    }
    return CountSelected(page);
}

int RecordCounter::CountSelected(std::string_view page) const {
    const HtmlEngine& engine = PageHtmlEngine();
    std::string error;
    const std::unique_ptr<HtmlSelector> selector = engine.Compile(m_selType, m_selector, error);
    if (!selector || page.empty()) {
        return 0; // a selector that cannot be read finds nothing, as in the workers
    }
    const std::unique_ptr<HtmlDocument> document = engine.Parse(page);
    if (!document) {
        return 0;
    }
    int count = 0;
    int end = 0;
    bool strings = false;
    // Example: matches at [0,50), [10,20) and [60,80) give 2, because [10,20) starts before 50,
    // the end of the last match counted; an empty match is never counted.
    for (const HtmlMatch& match : document->SelectAll(*selector, nullptr)) {
        if (match.node == nullptr) {
            strings = true;
        } else if (match.start >= end && match.end > match.start) {
            ++count;
            end = match.end;
        }
    }
    // A selector that finds only strings, with no element, counts as one record.
    return count == 0 && strings ? 1 : count;
}

} // namespace tarvik
