// Record extraction with random rule trees on random pages, called the way a worker calls it.
// Linked pages are made from the link and the page, without any network.
#include "FuzzInput.h"
#include "RecordExtractor.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int MaxRules = 12;

// A rule tree as the loader delivers it: ids unique and above 0, each rule's parent "0" or an
// earlier page rule, so the list is in pre-order of a tree.
tarvik::RuleList MakeRules(FuzzedDataProvider& input) {
    tarvik::RuleList rules;
    std::vector<std::string> pageIds = {"0"};
    const int count = input.ConsumeIntegralInRange(0, MaxRules);
    for (int i = 0; i < count; ++i) {
        tarvik::RlTNode node;
        node.fid = pageIds[input.ConsumeIntegralInRange<std::size_t>(0, pageIds.size() - 1)];
        node.rType = input.ConsumeIntegralInRange<std::int32_t>(-1, 4);
        node.rlBegin = tarvik::fuzz::Part(input);
        node.rlEnd = tarvik::fuzz::Part(input);
        node.bExt = tarvik::fuzz::Part(input);
        node.eExt = tarvik::fuzz::Part(input);
        node.dHtml = tarvik::fuzz::Part(input);
        node.kHtml = tarvik::fuzz::Part(input);
        node.repText = tarvik::fuzz::Part(input);
        node.bUrl = input.ConsumeBool();
        node.bThunder = input.ConsumeBool();
        // Some rules cut by a selector from a short list, so that they match now and then.
        constexpr const char* Selectors[] = {"a::attr(href)", "td",         "p::text",
                                             "//a/@href",     "count(//p)", "li:nth-child(2n+1)",
                                             "div:has(> a)"};
        if (const int pick = input.ConsumeIntegralInRange(0, 9); pick < 7) {
            node.rlSelType = pick < 3 || pick > 4 ? 1 : 2;
            node.rlSelector = Selectors[pick];
        }
        const std::string id = std::to_string(i + 1);
        if (node.rType == tarvik::RuleType::Page) {
            pageIds.push_back(id);
        }
        rules.Append(id, std::make_unique<tarvik::TRule>(node));
    }
    return rules;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    tarvik::RuleList rules = MakeRules(input);
    const std::string url = tarvik::fuzz::Part(input);
    const std::string page = input.ConsumeRemainingBytesAsString();
    tarvik::ExtractContext context;
    context.rules = &rules;
    if (input.ConsumeBool()) {
        context.recordSelType = 1;
        context.recordSelector = input.ConsumeBool() ? "tr" : "li, p";
    }
    context.fetch = [&page](const std::string& link) {
        return link + page.substr(page.size() / 2);
    };
    int starts = 0;
    context.recordStart = [&starts] { ++starts; };
    int calls = 0;
    for (int p = tarvik::ExtractRecord(context, url, page, "0", 0); p != 0;
         p = tarvik::ExtractRecord(context, url, page, "0", p)) {
        // Each record ends further on, so a page yields fewer records than it has bytes.
        if (++calls > static_cast<int>(page.size()) || starts != calls) {
            std::abort();
        }
        rules.ClearValues();
    }
    return 0;
}
