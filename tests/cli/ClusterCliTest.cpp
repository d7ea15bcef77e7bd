// One task gathered on a throwaway PostgreSQL server by several tarvik-cli processes at once:
// every record stored exactly once whatever is killed when, the page of a killed process
// finished by another once its lease ran out, and the seeding's texts reused by its own process
// only.
#include "CliProcess.h"
#include "DbError.h"
#include "PgServer.h"
#include "RecordPages.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <thread>

namespace tarvik::test {
namespace {

// Records per list page: more than a batch holds, so a page commits twice and a kill can fall
// between its batches.
constexpr int PerPage = 300;
constexpr int LeaseSeconds = 2;

class ClusterCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_url = PgServer::Shared().NewDatabase();
        app.UseServer(m_url);
        WriteOptions(2);
    }
    void WriteOptions(int threads) {
        app.WriteLimits(5, threads);
        std::ofstream ini(app.Dir() / "data" / "option.ini", std::ios::app);
        ini << "[Database]\nLease_Seconds=" << LeaseSeconds << "\n";
    }
    std::unique_ptr<CliProcess> Start(const std::string& id) {
        return std::make_unique<CliProcess>(app.Dir().string(),
                                            std::vector<std::string>{"--db", m_url, "run", id});
    }
    // The server's page list: url → aCount, vCount, done.
    std::map<std::string, std::vector<std::string>> Pages(const std::string& id) {
        std::map<std::string, std::vector<std::string>> pages;
        try {
            for (auto& row : app.Rows(id, "select url, aCount, vCount, done from urls")) {
                pages[row[0]] = {row[1], row[2], row[3]};
            }
        } catch (const DbError&) {
            pages.clear(); // not made yet
        }
        return pages;
    }
    bool EveryPageDone(const std::string& id, int count) {
        const auto pages = Pages(id);
        return pages.size() == static_cast<std::size_t>(count) &&
               std::all_of(pages.begin(), pages.end(),
                           [](const auto& page) { return page.second[2] == "1"; });
    }
    // Runs one process after another until every page is done (the leases of killed ones run
    // out meanwhile).
    void RunUntilDone(const std::string& id, int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (!EveryPageDone(id, count) && std::chrono::steady_clock::now() < deadline) {
            const CliResult result = Start(id)->Wait();
            ASSERT_EQ(result.exitCode, 0) << result.err;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }
    void ExpectEveryRecordOnce(const std::string& id, int count, int perPage = PerPage) {
        std::map<std::string, int> stored;
        for (const auto& row : app.Rows(id, "select * from data")) {
            ++stored[row.at(1)];
        }
        std::map<std::string, int> expected;
        for (int page = 1; page <= count; ++page) {
            for (int j = 1; j <= perPage; ++j) {
                expected[RecordTitle(page, j)] = 1;
            }
        }
        EXPECT_EQ(stored.size(), expected.size());
        EXPECT_TRUE(stored == expected) << "a record stored twice or missing";
        // The counts are those of one process: every page counted exactly its records.
        for (const auto& [url, page] : Pages(id)) {
            EXPECT_EQ(page[0], std::to_string(perPage)) << url;
            EXPECT_EQ(page[1], std::to_string(perPage)) << url;
        }
        const CliResult listed = CliProcess::Run(app.Dir().string(), {"--db", m_url, "list"});
        EXPECT_NE(listed.out.find("\t" + std::to_string(count * perPage) + "\t100.00\t"),
                  std::string::npos)
            << listed.out;
    }

    LoopbackSite site{RecordPages(PerPage)};
    TestApp app;
    std::string m_url;
};

TEST_F(ClusterCliTest, ThreeProcessesKilledAtRandomStoreEveryRecordOnce) {
    constexpr int Count = 30;
    constexpr int Kills = 20;
    site.SetDelayMs(20);
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", std::to_string(Count)));
    std::vector<std::unique_ptr<CliProcess>> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(Start(id));
    }
    std::mt19937 random(20261213);
    int kills = 0;
    while (kills < Kills && !EveryPageDone(id, Count)) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution(30, 250)(random)));
        auto& victim = runs[std::uniform_int_distribution(0, 2)(random)];
        if (victim->Running()) {
            victim->Signal(SIGKILL);
            ++kills;
        }
        victim->Wait();
        victim = Start(id);
    }
    for (auto& run : runs) {
        const CliResult result = run->Wait();
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    EXPECT_GE(kills, 5);
    RunUntilDone(id, Count);
    ExpectEveryRecordOnce(id, Count);
}

// The killed process's worker is fetching a linked page of its page's first record (the list
// pages' texts come from its seeding).
TEST_F(ClusterCliTest, ThePageOfAKilledProcessIsFinishedByAnotherAfterItsLease) {
    constexpr int Count = 3;
    constexpr int Few = 5; // records per page, each with its linked page
    WriteOptions(1);
    std::vector<LoopbackPage> pages = RecordPages(Few);
    for (LoopbackPage& page : pages) {
        page.slow = page.path.starts_with("/d/");
    }
    LoopbackSite linked(std::move(pages), 1000);
    TaskSpec taskDef = TestApp::ListTask(linked.Base(), "1", std::to_string(Count));
    taskDef.rules = {
        {"标题", 0, "<b>", "</b>"}, {"链接", 1, "<a href=\"", "\""}, {"正文", 0, "<p>", "</p>", 2}};
    const std::string id = app.AddTask(taskDef);
    std::string held;
    {
        const auto holder = Start(id);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (held.empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            try {
                for (const auto& row : app.Rows(id, "select url from urls where owner <> ''")) {
                    held = row.at(0);
                }
            } catch (const DbError&) {
                held.clear(); // the tables are not made yet
            }
        }
        ASSERT_FALSE(held.empty());
        holder->Signal(SIGKILL); // its worker is inside the page it claimed
        holder->Wait();
    }
    linked.SetDelayMs(0);
    const auto killedAt = std::chrono::steady_clock::now();
    const CliResult other = Start(id)->Wait();
    EXPECT_EQ(other.exitCode, 0) << other.err;
    if (std::chrono::steady_clock::now() - killedAt < std::chrono::seconds(LeaseSeconds)) {
        // Within the lease the killed process's page is still its own: the other ended
        // without it.
        EXPECT_EQ(Pages(id).at(held)[2], "0");
    }
    RunUntilDone(id, Count);
    EXPECT_EQ(Pages(id).at(held)[2], "1");
    ExpectEveryRecordOnce(id, Count, Few);
}

// Two processes started together: one seeds and cuts the pages it claims from the texts it
// counted on; the other fetches every page it claims, as it counted none.
TEST_F(ClusterCliTest, AProcessReusesOnlyTheTextsItCountedItself) {
    constexpr int Count = 12;
    site.SetDelayMs(20);
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", std::to_string(Count)));
    const auto first = Start(id);
    const auto second = Start(id);
    int served = 0;
    int fetched = 0;
    int seeders = 0;
    for (const auto& run : {first.get(), second.get()}) {
        const CliResult result = run->Wait();
        ASSERT_EQ(result.exitCode, 0) << result.err;
        static const std::regex Sources(
            "沿用计数时获取的网页：(\\d+) 个，重新获取的网页：(\\d+) 个");
        std::smatch figures;
        if (!std::regex_search(result.err, figures, Sources)) {
            continue; // it took no page
        }
        const int own = std::stoi(figures[1]);
        const int again = std::stoi(figures[2]);
        EXPECT_TRUE(own == 0 || again == 0) << result.err;
        seeders += own > 0 ? 1 : 0;
        served += own;
        fetched += again;
    }
    EXPECT_EQ(seeders, 1);
    EXPECT_EQ(served + fetched, Count);
    int requests = 0;
    for (int page = 1; page <= Count; ++page) {
        requests += site.Hits("/list_" + std::to_string(page) + ".htm");
    }
    EXPECT_EQ(requests, Count + fetched); // the seeding's, and the other process's own
    ExpectEveryRecordOnce(id, Count);
}

TEST_F(ClusterCliTest, TheRunKindsOfOneProcessAreRefusedOnAServer) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    for (const char* kind : {"--restart", "--retry-failed", "--update"}) {
        const CliResult result =
            CliProcess::Run(app.Dir().string(), {"--db", m_url, "run", id, kind});
        EXPECT_EQ(result.exitCode, 2) << kind;
        EXPECT_NE(result.err.find("在数据库服务器上运行时不能使用"), std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(Pages(id).empty()) << "nothing made";
    EXPECT_EQ(site.TotalHits(), 0);
}

} // namespace
} // namespace tarvik::test
