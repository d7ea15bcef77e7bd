// The channel's delivery rules: every line handled once and whole on the owning thread, posts
// of other threads returning only after their line was handled, order kept per thread, and
// posts on the owning thread handled at once, also inside another handling.
#include "ProgressChannel.h"
#include "TextSplit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tarvik {
namespace {

struct PosterCase {
    int threads;
    int linesPerThread;
};

class ChannelDeliveryTest : public ::testing::TestWithParam<PosterCase> {};

TEST_P(ChannelDeliveryTest, EveryLineHandledOnceWholeAndInOrderPerThread) {
    const PosterCase param = GetParam();
    ProgressChannel channel;
    const auto owner = std::this_thread::get_id();
    std::map<std::string, std::vector<int>> seen;
    std::vector<std::atomic<int>> returned(param.threads);
    bool offOwner = false;
    bool handledAfterReturn = false;
    channel.SetHandler([&](const std::string& line) {
        offOwner = offOwner || std::this_thread::get_id() != owner;
        const auto fields = SplitText(line, "|");
        ASSERT_EQ(fields.size(), 4u) << line;
        const int poster = std::stoi(fields[1]);
        const int number = std::stoi(fields[3]);
        // The poster is still inside Post for this very line.
        handledAfterReturn = handledAfterReturn || returned[poster].load() != number;
        seen[fields[1]].push_back(number);
    });
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < param.threads; ++t) {
        posters.emplace_back([&, t] {
            for (int n = 0; n < param.linesPerThread; ++n) {
                channel.Post("7|" + std::to_string(t) + "|1|" + std::to_string(n));
                returned[t].store(n + 1);
            }
            ++finished;
        });
    }
    channel.WaitUntil([&] { return finished.load() == param.threads; });
    for (auto& poster : posters) {
        poster.join();
    }
    EXPECT_FALSE(offOwner);
    EXPECT_FALSE(handledAfterReturn);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(param.threads));
    for (const auto& [poster, numbers] : seen) {
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(param.linesPerThread)) << poster;
        for (int n = 0; n < param.linesPerThread; ++n) {
            EXPECT_EQ(numbers[n], n) << poster;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Posters, ChannelDeliveryTest,
                         ::testing::Values(PosterCase{1, 200}, PosterCase{3, 300},
                                           PosterCase{8, 100}));

// Workers raise one shared counter under a lock and report it with a second line in one post:
// the owning thread must see the figures rising, or the last figure it shows is not the final
// one, and each post's lines together.
TEST(ProgressChannelTest, LinesPostedUnderTheirLockArriveTogetherInTheOrderTheyWereTaken) {
    constexpr int Threads = 4;
    constexpr int FiguresPerThread = 500;
    ProgressChannel channel;
    std::vector<std::string> handled;
    channel.SetHandler([&](const std::string& line) { handled.push_back(line); });
    std::mutex counterLock;
    int counter = 0;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<std::string> lines(2);
            for (int n = 0; n < FiguresPerThread; ++n) {
                std::unique_lock lock(counterLock);
                lines[0] = "7|" + std::to_string(t) + "|4|" + std::to_string(++counter);
                lines[1] = "7|" + std::to_string(t) + "|1|";
                channel.Post(lines, lock);
                EXPECT_FALSE(lock.owns_lock());
            }
            ++finished;
        });
    }
    channel.WaitUntil([&] { return finished.load() == Threads; });
    for (auto& worker : workers) {
        worker.join();
    }
    ASSERT_EQ(handled.size(), static_cast<std::size_t>(2 * Threads * FiguresPerThread));
    for (std::size_t i = 0; i < handled.size(); i += 2) {
        const std::vector<std::string> figure = SplitText(handled[i], "|");
        ASSERT_EQ(figure[3], std::to_string(i / 2 + 1));
        ASSERT_EQ(handled[i + 1], "7|" + figure[1] + "|1|");
    }
}

// A post ahead returns before the owning thread has handled anything; its lines and the
// poster's waited posts are still handled once each, in the order posted.
TEST(ProgressChannelTest, PostAheadReturnsAtOnceAndKeepsThePostersOrder) {
    constexpr int Rounds = 300;
    ProgressChannel channel;
    std::vector<int> seen;
    channel.SetHandler(
        [&](const std::string& line) { seen.push_back(std::stoi(SplitText(line, "|")[3])); });
    std::atomic<bool> firstReturned{false};
    std::atomic<bool> finished{false};
    std::thread poster([&] {
        ProgressChannel::Receipt receipt;
        std::unique_lock<std::mutex> nothingHeld;
        int next = 0;
        for (int round = 0; round < Rounds; ++round) {
            receipt.Wait();
            receipt.Lines().clear();
            receipt.Lines().push_back("7|1|1|" + std::to_string(next++));
            receipt.Lines().push_back("7|1|1|" + std::to_string(next++));
            channel.PostAhead(receipt, nothingHeld);
            firstReturned.store(true);
            if (round % 3 == 0) {
                channel.Post("7|1|1|" + std::to_string(next++));
            }
        }
        receipt.Wait();
        finished.store(true);
    });
    // The owning thread handles nothing yet: a post ahead that waited would never return.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!firstReturned.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(firstReturned.load());
    EXPECT_TRUE(seen.empty());
    channel.WaitUntil([&] { return finished.load(); });
    poster.join();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(Rounds * 2 + (Rounds + 2) / 3));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], static_cast<int>(i));
    }
}

TEST(ProgressChannelTest, PostOnOwnerThreadIsHandledAtOnceEvenInsideAHandling) {
    ProgressChannel channel;
    std::vector<std::string> events;
    channel.SetHandler([&](const std::string& line) {
        events.push_back("begin " + line);
        if (line == "1|0|3|0") {
            channel.Post("1|0|1|");
            events.push_back("after nested post");
        }
        events.push_back("end " + line);
    });
    channel.Post("1|0|3|0");
    events.push_back("returned");
    const std::vector<std::string> expected = {"begin 1|0|3|0",     "begin 1|0|1|", "end 1|0|1|",
                                               "after nested post", "end 1|0|3|0",  "returned"};
    EXPECT_EQ(events, expected);
}

// A wait whose condition only lines change ends with the line that settles it, however long its
// poll; a wait inside a handling answers its own lines and leaves the outer wait's test in place.
TEST(ProgressChannelTest, AWaitEndsWithTheLineThatSettlesItAlsoAfterANestedWait) {
    constexpr auto Never = std::chrono::hours(1);
    ProgressChannel channel;
    int handled = 0;
    bool nestedSettled = false;
    std::atomic<bool> nesting{false};
    channel.SetHandler([&](const std::string& line) {
        ++handled;
        if (line == "1|0|3|nested") {
            nesting = true;
            channel.WaitUntil([&] { return nestedSettled; });
        } else if (line == "1|1|3|settles the nested wait") {
            nestedSettled = true;
        }
    });
    std::thread first([&] { channel.Post("1|0|3|nested"); });
    std::thread second([&] {
        while (!nesting.load()) {
            std::this_thread::yield();
        }
        channel.Post("1|1|3|settles the nested wait");
        channel.Post("1|1|3|settles the outer wait");
    });
    channel.WaitUntil([&] { return handled == 3; }, Never);
    first.join();
    second.join();
    EXPECT_EQ(handled, 3);
}

TEST(ProgressChannelTest, WorkerLogReadWhileItsPosterWaitsAndCodeEightAfterCodeOne) {
    ProgressChannel channel;
    std::string lastLog;
    std::vector<std::string> read;
    std::mutex logMutex;
    channel.SetHandler([&](const std::string& line) {
        std::lock_guard lock(logMutex);
        read.push_back(line + " " + lastLog);
    });
    std::atomic<bool> done{false};
    std::thread worker([&] {
        {
            std::lock_guard lock(logMutex);
            lastLog = "entry";
        }
        channel.Post("3|42|1|");
        {
            std::lock_guard lock(logMutex);
            lastLog = "changed after the post";
        }
        channel.Post("3|42|8|");
        done = true;
    });
    channel.WaitUntil([&] { return done.load(); });
    worker.join();
    const std::vector<std::string> expected = {"3|42|1| entry", "3|42|8| changed after the post"};
    EXPECT_EQ(read, expected);
}

// A handler that throws (a status whose date cannot be written to the main database) must not
// keep its poster waiting nor cut short the operation that posted on the owning thread.
TEST(ProgressChannelTest, AThrowingHandlerReleasesEveryPosterAndReportsEachError) {
    constexpr int Threads = 3;
    constexpr int LinesPerThread = 40;
    ProgressChannel channel;
    int handled = 0;
    channel.SetHandler([&](const std::string& line) {
        ++handled;
        if (SplitText(line, "|")[2] == "3") {
            throw std::runtime_error("database is locked");
        }
    });
    std::vector<std::string> errors;
    channel.SetErrorHandler([&](const std::string& what) { errors.push_back(what); });
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t) {
        posters.emplace_back([&, t] {
            for (int n = 0; n < LinesPerThread; ++n) {
                channel.Post("7|" + std::to_string(t) + "|" + (n % 2 ? "3" : "4") + "|1");
            }
            ++finished;
        });
    }
    channel.WaitUntil([&] { return finished.load() == Threads; });
    for (auto& poster : posters) {
        poster.join();
    }
    EXPECT_EQ(handled, Threads * LinesPerThread);
    EXPECT_EQ(errors.size(), static_cast<std::size_t>(Threads * LinesPerThread / 2));

    // On the owning thread the post returns and the poster goes on.
    errors.clear();
    channel.Post("7|0|3|2");
    EXPECT_EQ(errors, std::vector<std::string>{"database is locked"});
    EXPECT_EQ(ProgressChannel::HandlingFailedText(errors[0]),
              "处理任务消息时出错（database is locked）");

    // Something thrown that is no exception class is reported too.
    errors.clear();
    channel.SetHandler([](const std::string&) { throw 42; });
    channel.Post("7|0|3|3");
    EXPECT_EQ(errors, std::vector<std::string>{"unknown error"});
}

} // namespace
} // namespace tarvik
