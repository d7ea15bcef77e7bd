// Taking pages: the first page not taken, in list order, each once, also when pages are
// appended after some were taken, in constant time per page.
#include "UrlList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

struct TakeCase {
    std::vector<bool> taken;   // initial states
    std::vector<int> expected; // indices in the order taken
};

class UrlListTakeTest : public ::testing::TestWithParam<TakeCase> {};

TEST_P(UrlListTakeTest, TakesPagesNotTakenInListOrder) {
    UrlList list;
    const TakeCase& param = GetParam();
    for (std::size_t i = 0; i < param.taken.size(); ++i) {
        list.Append(param.taken[i], static_cast<std::int32_t>(i), "u" + std::to_string(i));
    }
    EXPECT_EQ(list.TakenCount(),
              static_cast<std::size_t>(std::count(param.taken.begin(), param.taken.end(), true)));
    std::vector<int> order;
    while (auto page = list.TakeNext()) {
        EXPECT_EQ(page->url, "u" + std::to_string(page->found));
        order.push_back(page->found);
    }
    EXPECT_EQ(order, param.expected);
    EXPECT_EQ(list.TakenCount(), list.Count());
    for (std::size_t i = 0; i < list.Count(); ++i) {
        EXPECT_TRUE(list.At(i).taken);
    }
}

INSTANTIATE_TEST_SUITE_P(States, UrlListTakeTest,
                         ::testing::Values(TakeCase{{}, {}},
                                           TakeCase{{false, false, false}, {0, 1, 2}},
                                           TakeCase{{true, false, true, false}, {1, 3}},
                                           TakeCase{{true, true, true}, {}},
                                           TakeCase{{false, true, true, false}, {0, 3}}));

TEST(UrlListTest, PagesAppendedLaterAreTakenAfterTheEarlierOnes) {
    UrlList list;
    list.Append(false, 0, "a");
    EXPECT_EQ(list.TakeNext()->url, "a");
    EXPECT_FALSE(list.TakeNext().has_value());
    list.Append(true, 2, "b");
    list.Append(false, 3, "c");
    const auto page = list.TakeNext();
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->url, "c");
    EXPECT_EQ(page->found, 3);
    EXPECT_EQ(list.TakenCount(), 3u);
    list.Clear();
    EXPECT_EQ(list.TakenCount(), 0u);
    list.Append(false, 0, "d");
    EXPECT_EQ(list.TakeNext()->url, "d");
}

// Workers take pages without the task's lock while the window reads the counts: every page goes
// to exactly one of them.
TEST(UrlListTest, WorkersTakingAtOnceTakeEveryPageOnce) {
    constexpr int Pages = 2000;
    constexpr int Workers = 4;
    UrlList list;
    for (int i = 0; i < Pages; ++i) {
        list.Append(false, i, "u" + std::to_string(i));
    }
    std::vector<std::vector<int>> taken(Workers);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            EXPECT_LE(list.TakenCount(), list.Count());
        }
    });
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) {
        workers.emplace_back([&, w] {
            while (const auto page = list.TakeNext()) {
                taken[w].push_back(page->found);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    done = true;
    reader.join();
    std::vector<int> all;
    for (const std::vector<int>& pages : taken) {
        EXPECT_TRUE(std::ranges::is_sorted(pages)); // each takes them in list order
        all.insert(all.end(), pages.begin(), pages.end());
    }
    std::ranges::sort(all);
    std::vector<int> expected(Pages);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(all, expected);
    EXPECT_TRUE(list.EveryPageTaken());
}

} // namespace
} // namespace tarvik
