// tarvik-cli run --update as a real process against a site that grew since the first run:
// killed at random moments during updates, the next run still ends with every item stored
// exactly once. And tarvik-cli due, which runs a timed task once until its time comes again.
#include "CliProcess.h"
#include "GrowingSite.h"
#include "ScheduleStore.h"
#include "TConn.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

namespace tarvik::test {
namespace {

constexpr int PerPage = 5;
constexpr int Pages = 30;
constexpr int Kills = 8;

struct KilledUpdateCase {
    const char* name;
    bool key;
    std::vector<std::string> lastRun; // the options of the run after the kills
};

class UpdateCliTest : public ::testing::TestWithParam<KilledUpdateCase> {
protected:
    GrowingSite site{PerPage, 60};
    TestApp app;
};

TEST_P(UpdateCliTest, KilledDuringUpdatesLosesAndDuplicatesNothing) {
    TaskSpec taskDef;
    taskDef.url = site.Base() + "/list_*.htm";
    taskDef.start = "1";
    taskDef.end = std::to_string(Pages);
    taskDef.rules = {{"标题", GetParam().key ? 3 : 0, "<b>", "</b>"},
                     {"链接", 1, "<a href=\"", "\""},
                     {"正文", 0, "<p>", "</p>", 2}};
    const std::string id = app.AddTask(taskDef);
    const CliResult first = CliProcess::Run(app.Dir().string(), {"run", id});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(app.SortedTitles(id), site.Titles());

    site.Grow(60);
    site.SetDelayMs(3);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> moment(10, 400);
    for (int kill = 0; kill < Kills; ++kill) {
        CliProcess run(app.Dir().string(), {"run", id, "--update"});
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        run.Signal(SIGKILL);
        run.Wait();
    }
    std::vector<std::string> args = {"run", id};
    args.insert(args.end(), GetParam().lastRun.begin(), GetParam().lastRun.end());
    const CliResult last = CliProcess::Run(app.Dir().string(), args);
    EXPECT_EQ(last.exitCode, 0) << last.err;
    if (!GetParam().lastRun.empty()) {
        EXPECT_NE(last.err.find("新增记录："), std::string::npos) << last.err;
    }
    EXPECT_EQ(app.SortedTitles(id), site.Titles());

    // Another update finds nothing new and fetches no detail page.
    const int detailHits = site.DetailHits();
    const CliResult again = CliProcess::Run(app.Dir().string(), {"run", id, "--update"});
    EXPECT_NE(again.err.find("新增记录：0 条，跳过重复：120 条。"), std::string::npos) << again.err;
    EXPECT_EQ(site.DetailHits(), detailHits);
}

// A plain run after an update that was cut short goes on as an update.
INSTANTIATE_TEST_SUITE_P(LastRun, UpdateCliTest,
                         ::testing::Values(KilledUpdateCase{"KeyUpdate", true, {"--update"}},
                                           KilledUpdateCase{"AllValuesUpdate", false, {"--update"}},
                                           KilledUpdateCase{"KeyPlainRun", true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DueCliTest, RunsADueTaskOnceAndListsItsNextRun) {
    GrowingSite site(PerPage, 10);
    TestApp app;
    TaskSpec taskDef;
    taskDef.url = site.Base() + "/list_*.htm";
    taskDef.start = "1";
    taskDef.end = "2";
    taskDef.rules = {{"标题", 3, "<b>", "</b>"}};
    const std::string id = app.AddTask(taskDef);
    const std::string idle = app.AddTask(taskDef); // no schedule: never run by due
    {
        TConn conn(app.AppPath());
        conn.Open();
        Schedule hourly = *Schedule::Parse("every 60");
        hourly.update = true;
        ScheduleStore::Write(conn.sConn(), id, hourly);
    }
    const CliResult first = CliProcess::Run(app.Dir().string(), {"due"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.err.find("新增记录：10 条，跳过重复：0 条。"), std::string::npos) << first.err;
    EXPECT_EQ(app.Rows(id, "select * from data").size(), 10u);
    const int hits = site.Hits("/list_1.htm");

    // The last run is stored: a second call within the hour runs nothing.
    const CliResult second = CliProcess::Run(app.Dir().string(), {"due"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out + second.err, "");
    EXPECT_EQ(site.Hits("/list_1.htm"), hits);

    const CliResult list = CliProcess::Run(app.Dir().string(), {"list"});
    const std::string timed = list.out.substr(0, list.out.find('\n'));
    const std::size_t nextAt = timed.find("\t测试任务\t") + std::string("\t测试任务\t").size();
    const std::string next = timed.substr(nextAt, timed.find('\t', nextAt) - nextAt);
    EXPECT_TRUE(Schedule::ParseTime(next).has_value()) << timed;
    EXPECT_NE(list.out.find(idle + "\t1\t0\t0.0\t测试任务\t\t\n"), std::string::npos) << list.out;
}

} // namespace
} // namespace tarvik::test
