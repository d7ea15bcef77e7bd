// The fetcher alone over a list of pages: every address of a file fetched once, with several
// threads taking the next address in turn, each through FetchPage as a worker fetches (default
// site settings, its thread's reused connection). Prints pages per second and failures; the
// detail benchmark compares a whole gathering run with it.
#include "CurlGlobal.h"
#include "PageFetcher.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s URL_FILE THREADS\n", argv[0]);
        return 2;
    }
    tarvik::InitCurl();
    std::vector<std::string> urls;
    std::ifstream file(argv[1]);
    for (std::string line; std::getline(file, line);) {
        if (!line.empty()) {
            urls.push_back(line);
        }
    }
    const int threads = std::atoi(argv[2]);
    std::atomic<std::size_t> next = 0;
    std::atomic<int> failures = 0;
    const tarvik::FetchSettings settings;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            for (std::size_t n = next++; n < urls.size(); n = next++) {
                if (tarvik::FetchPage(urls[n], 0, false, settings, {}).failed) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%zu %.3f %d\n", urls.size(), seconds.count(), failures.load());
    return failures == 0 ? 0 : 1;
}
