// Fetches one page many times from a local server with several threads, either through one
// reused fetcher per thread or through a new fetcher per call, and prints pages per second
// and the connections opened. bench_fetch.sh runs it against nginx.
#include "CurlGlobal.h"
#include "PageFetcher.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Totals {
    std::atomic<int> next = 0;
    std::atomic<long> connections = 0;
    std::atomic<int> shortPages = 0;
};

// Takes pages from the shared count until none is left.
void Worker(const std::string& url, int pages, std::size_t textBytes, bool reuse, Totals& totals) {
    std::unique_ptr<tarvik::PageFetcher> fetcher;
    while (totals.next.fetch_add(1) < pages) {
        if (!reuse || !fetcher) {
            fetcher = std::make_unique<tarvik::PageFetcher>();
        }
        if (fetcher->Fetch(url, 0, false).size() != textBytes) {
            ++totals.shortPages;
        }
        totals.connections += fetcher->LastNewConnections();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s URL PAGES TEXT_BYTES THREADS reuse|new\n", argv[0]);
        return 2;
    }
    tarvik::InitCurl();
    const std::string url = argv[1];
    const int pages = std::atoi(argv[2]);
    const auto textBytes = static_cast<std::size_t>(std::atol(argv[3]));
    const int threads = std::atoi(argv[4]);
    const bool reuse = std::string(argv[5]) == "reuse";

    Totals totals;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back(Worker, std::cref(url), pages, textBytes, reuse, std::ref(totals));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.0f %ld %d\n", pages / seconds.count(), totals.connections.load(),
                totals.shortPages.load());
    return totals.shortPages == 0 ? 0 : 1;
}
