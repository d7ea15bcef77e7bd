// Pages parsed as browsers parse them and selectors compiled from random text, then every match
// checked to stand inside the page, the way the extractor relies on it.
#include "FuzzInput.h"
#include "HtmlSelection.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int type = input.ConsumeIntegralInRange(1, 2);
    const std::string selectorText = tarvik::fuzz::Part(input);
    const int from = input.ConsumeIntegralInRange(0, 64);
    const std::string page = input.ConsumeRemainingBytesAsString();
    const tarvik::HtmlEngine& engine = tarvik::PageHtmlEngine();
    std::string error;
    const auto selector = engine.Compile(type, selectorText, error);
    if ((selector == nullptr) == error.empty()) {
        std::abort(); // a selector is either compiled or explained
    }
    const auto document = engine.Parse(page);
    if (selector == nullptr || document == nullptr) {
        return 0;
    }
    const int pageEnd = static_cast<int>(page.size()) + 1;
    for (const tarvik::HtmlMatch& match : document->SelectAll(*selector, nullptr)) {
        if (match.start < 1 || match.end < match.start || match.end > pageEnd) {
            std::abort();
        }
        if (match.node != nullptr) {
            tarvik::HtmlMatch inner;
            document->SelectFirstIn(*selector, match.node, inner);
        }
    }
    tarvik::HtmlMatch match;
    if (document->SelectFirstFrom(*selector, from, match) && match.node != nullptr &&
        match.start < from) {
        std::abort();
    }
    return 0;
}
