// Every record of a list page of 1,000 rows with five rules, and of the page doubled, with the
// fast marker search and with the byte-at-a-time one.
#include "ByteWiseSearch.h"
#include "RecordExtractor.h"
#include "SamplePages.h"

#include <benchmark/benchmark.h>

#include <string>

namespace tarvik::bench {

namespace {

using Extract = int (*)(ExtractContext&, std::string_view, std::string_view, std::string_view, int);

template <Extract ExtractOne> void BM_ExtractAll(benchmark::State& state) {
    const std::string page = ListPage(RowsPerPage * static_cast<int>(state.range(0)));
    RuleList rules = ListPageRules();
    ExtractContext context;
    context.rules = &rules;
    std::int64_t records = 0;
    for (auto _ : state) {
        rules.ClearValues();
        for (int p = ExtractOne(context, PageUrl, page, "0", 0); p != 0;
             p = ExtractOne(context, PageUrl, page, "0", p)) {
            benchmark::DoNotOptimize(rules.Rule(4).Node().value.data());
            rules.ClearValues();
            ++records;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()));
    state.SetItemsProcessed(records);
    state.counters["page_bytes"] = static_cast<double>(page.size());
    state.counters["records_per_page"] =
        static_cast<double>(records) / static_cast<double>(state.iterations());
}

BENCHMARK_TEMPLATE(BM_ExtractAll, ExtractRecord)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExtractAll, ExtractRecordByteWise)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace tarvik::bench
