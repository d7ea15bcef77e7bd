// The record extraction timed on the sample list page for the comparison with parsel/lxml:
// writes the page for the other side, then prints this side's records per second.
#include "RecordExtractor.h"
#include "SamplePages.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    using namespace tarvik;
    using namespace tarvik::bench;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PAGE_FILE\n", argv[0]);
        return 2;
    }
    const std::string page = ListPage(RowsPerPage);
    std::ofstream(argv[1], std::ios::binary) << page;
    RuleList rules = ListPageRules(Cleaning::Rich);
    ExtractContext context;
    context.rules = &rules;
    // Whole pages for at least this long, so that the rate does not hang on the clock's grain.
    constexpr auto MeasureFor = std::chrono::seconds(2);
    std::int64_t records = 0;
    std::size_t checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    while (now - start < MeasureFor) {
        rules.ClearValues();
        for (int p = ExtractRecord(context, PageUrl, page, "0", 0); p != 0;
             p = ExtractRecord(context, PageUrl, page, "0", p)) {
            checksum += rules.Rule(4).Node().value.size();
            rules.ClearValues();
            ++records;
        }
        now = std::chrono::steady_clock::now();
    }
    const double seconds = std::chrono::duration<double>(now - start).count();
    std::printf("%lld %.6f %zu\n", static_cast<long long>(records), seconds, checksum);
    return 0;
}
