// The marker search over a 300 KB page with GBK text, beside the byte-at-a-time search and
// glibc's case-sensitive memmem.
#include "ReferenceSearch.h"
#include "SamplePages.h"
#include "TextSearch.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace tarvik::bench {

namespace {

// Built on the first call and kept for the process, so the page of 1,000 rows (about 300 KB) is
// made once, outside every timed loop, and all six benchmarks search the same bytes.
const std::string& Page() {
    static const std::string page = ListPage(RowsPerPage);
    return page;
}

// Follows the other searches' 1-based convention: start 1 means the first byte, and 0 means no
// match. Example: a hit at byte offset 10 returns 11. memmem gets start - 1 bytes skipped and the
// rest of the text as its haystack.
int Memmem(std::string_view pattern, std::string_view text, int start) {
    const void* hit =
        memmem(text.data() + start - 1, text.size() - (start - 1), pattern.data(), pattern.size());
    return hit == nullptr ? 0 : static_cast<int>(static_cast<const char*>(hit) - text.data()) + 1;
}

using Search = int (*)(std::string_view, std::string_view, int);

void BM_Search(benchmark::State& state, Search search, const char* marker) {
    const std::string& page = Page();
    for (auto _ : state) {
        benchmark::DoNotOptimize(search(marker, page, 1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()));
    // One more search outside the timed loop records where the marker was found, so the three
    // searches' counters can be compared; it is 0 for the absent marker.
    state.counters["found_at"] = search(marker, page, 1);
}

// MarkerNearEnd sits after the table, so each search crosses nearly the whole page before its hit,
// while MarkerAbsent makes it scan every byte.
BENCHMARK_CAPTURE(BM_Search, NearEnd_Fast, &FindTextFrom, MarkerNearEnd);
BENCHMARK_CAPTURE(BM_Search, NearEnd_ByteWise, &reference::FindTextFromByteWise, MarkerNearEnd);
BENCHMARK_CAPTURE(BM_Search, NearEnd_Memmem, &Memmem, MarkerNearEnd);
BENCHMARK_CAPTURE(BM_Search, Absent_Fast, &FindTextFrom, MarkerAbsent);
BENCHMARK_CAPTURE(BM_Search, Absent_ByteWise, &reference::FindTextFromByteWise, MarkerAbsent);
BENCHMARK_CAPTURE(BM_Search, Absent_Memmem, &Memmem, MarkerAbsent);

} // namespace

} // namespace tarvik::bench
