// Every record of a list page of 1,000 rows with five rules, and of the page doubled, with the
// fast marker search and with the byte-at-a-time one (and with the cleaning switches on); and the
// markers' walk alone, without cleaning the values, to show the search's own share.
#include "ByteWiseSearch.h"
#include "RecordExtractor.h"
#include "SamplePages.h"
#include "TextSearch.h"

#include <benchmark/benchmark.h>

#include <string>

namespace tarvik::bench {

namespace {

using Extract = int (*)(ExtractContext&, std::string_view, std::string_view, std::string_view, int);
using Search = int (*)(std::string_view, std::string_view, int);

void ReportPage(benchmark::State& state, const std::string& page, std::int64_t records) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()));
    state.SetItemsProcessed(records);
    state.counters["page_bytes"] = static_cast<double>(page.size());
    state.counters["records_per_page"] =
        static_cast<double>(records) / static_cast<double>(state.iterations());
}

// Arguments: page size in multiples of 1,000 rows; 1 for rich rules, 0 for plain ones, 2 for
// rich ones that also decode character references and tidy blanks.
template <Extract ExtractOne> void BM_ExtractAll(benchmark::State& state) {
    const std::string page = ListPage(RowsPerPage * static_cast<int>(state.range(0)));
    const Cleaning cleaning[] = {Cleaning::Plain, Cleaning::Rich, Cleaning::Clean};
    RuleList rules = ListPageRules(cleaning[state.range(1)]);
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
    ReportPage(state, page, records);
}

// The searches that the extraction makes, in the same order, and nothing else.
template <Search Find> void BM_MarkerWalk(benchmark::State& state) {
    const std::string page = ListPage(RowsPerPage * static_cast<int>(state.range(0)));
    const RuleList rules = ListPageRules(Cleaning::Rich);
    std::int64_t records = 0;
    for (auto _ : state) {
        for (int pos = 0;; ++records) {
            for (int i = 0; i < rules.Count() && pos != -1; ++i) {
                const RlTNode& rule = rules.Rule(i).Node();
                const int b = Find(rule.rlBegin, page, pos);
                const int e =
                    b == 0 ? 0 : Find(rule.rlEnd, page, b + static_cast<int>(rule.rlBegin.size()));
                pos = e == 0 ? -1 : e;
            }
            if (pos == -1) {
                break;
            }
        }
    }
    ReportPage(state, page, records);
}

BENCHMARK_TEMPLATE(BM_ExtractAll, ExtractRecord)
    ->ArgsProduct({{1, 2}, {1, 0, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ExtractAll, ExtractRecordByteWise)
    ->ArgsProduct({{1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MarkerWalk, FindTextFrom)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MarkerWalk, FindTextFromByteWiseSearch)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace tarvik::bench
