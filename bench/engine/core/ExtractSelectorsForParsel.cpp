// The same records cut from the sample list page three ways, each page parsed once per pass:
// with marker rules, with CSS selector rules under a record selector, and (in
// bench_parsel_css.py) with parsel's CSS. Writes the page for the other side, then prints this
// side's two lines of records, seconds and a checksum of the descriptions.
#include "HtmlSelection.h"
#include "RecordExtractor.h"
#include "SamplePages.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace tarvik;

void AppendSelectorRule(RuleList& rules, int id, const char* selector, bool url) {
    RlTNode node;
    node.fid = "0";
    node.rlSelType = SelectorType::Css;
    node.rlSelector = selector;
    node.bUrl = url;
    rules.Append(std::to_string(id), std::make_unique<TRule>(node));
}

// The five fields of ListPageRules(Cleaning::Rich): the link made absolute, the description's
// tags stripped.
RuleList SelectorRules() {
    RuleList rules;
    AppendSelectorRule(rules, 1, "td.t a::attr(href)", true);
    AppendSelectorRule(rules, 2, "td.t a::text", false);
    AppendSelectorRule(rules, 3, "td.p::text", false);
    AppendSelectorRule(rules, 4, "td.d::text", false);
    AppendSelectorRule(rules, 5, "td.c", false);
    return rules;
}

// Whole pages for at least this long, so that the rate does not hang on the clock's grain.
constexpr auto MeasureFor = std::chrono::seconds(2);

void Measure(RuleList& rules, const std::string& recordSelector, const std::string& page) {
    std::int64_t records = 0;
    std::size_t checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    while (now - start < MeasureFor) {
        ExtractContext context; // a fresh context: the page is parsed again on every pass
        context.rules = &rules;
        context.recordSelType = recordSelector.empty() ? 0 : SelectorType::Css;
        context.recordSelector = recordSelector;
        rules.ClearValues();
        for (int p = ExtractRecord(context, bench::PageUrl, page, "0", 0); p != 0;
             p = ExtractRecord(context, bench::PageUrl, page, "0", p)) {
            checksum += rules.Rule(4).Node().value.size();
            rules.ClearValues();
            ++records;
        }
        now = std::chrono::steady_clock::now();
    }
    const double seconds = std::chrono::duration<double>(now - start).count();
    std::printf("%lld %.6f %zu\n", static_cast<long long>(records), seconds, checksum);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PAGE_FILE\n", argv[0]);
        return 2;
    }
    const std::string page = bench::ListPage(bench::RowsPerPage);
    std::ofstream(argv[1], std::ios::binary) << page;
    RuleList markers = bench::ListPageRules(bench::Cleaning::Rich);
    Measure(markers, "", page);
    RuleList selectors = SelectorRules();
    Measure(selectors, "tr.row", page);
    return 0;
}
