// Whole runs against a loopback site that fails on purpose: the failed-page ledger of linked
// and list pages, their retry (each record stored or filled once), refused connections, the
// spacing of requests across tasks, the proxy and user agent of the options, and the request
// headers of a task.
#include "ClosedPort.h"
#include "FailedPages.h"
#include "LineCodes.h"
#include "RecordPages.h"
#include "TConn.h"
#include "TaskOptions.h"
#include "TeamHarness.h"
#include "TestApp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace tarvik::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

FetchSettings Retries(int count) {
    FetchSettings settings;
    settings.retryCount = count;
    return settings;
}

class SiteFaultsRunTest : public ::testing::Test {
protected:
    // Runs the task to its end; with retry, only its failed pages.
    void Run(TeamHarness& harness, const std::string& id, bool retry = false) {
        if (retry) {
            harness.Task(id).Info().PrepareRetryOfFailedPages();
        }
        harness.team.Start(id);
        ASSERT_TRUE(harness.WaitSettled({id}));
    }
    std::vector<FailedPage> Ledger(const std::string& id) {
        return FailedPages::ReadTask(app.AppPath(), id);
    }
    // Every record of the task: title and detail.
    std::vector<std::string> Records(const std::string& id) {
        std::vector<std::string> records;
        for (const auto& row : app.Rows(id, "select * from data order by ID")) {
            records.push_back(row.at(1) + "|" + row.at(2));
        }
        return records;
    }
    // One list page (list_1.htm, two records) whose records link to detail pages.
    TaskSpec DetailTask() {
        TaskSpec task = TestApp::ListTask(site.Base(), "1", "1");
        task.rules = {{"标题", 0, "<b>", "</b>"},
                      {"链接", 1, "<a href=\"", "\""},
                      {"详情", 0, "<h1>", "</h1>", 2}};
        return task;
    }

    LoopbackSite site{RecordPages(2)};
    TestApp app;
};

// A stop that ends a linked page's retry pause leaves the record unfinished: it is neither stored
// with an empty field nor counted, and the next run stores it whole.
TEST_F(SiteFaultsRunTest, AStopDuringALinkedPagesRetryLeavesItsRecordToTheNextRun) {
    const std::string id = app.AddTask(DetailTask());
    site.SetFaults("/d/1_2.htm", {503});
    TeamHarness harness(app, 5, 1);
    harness.settings.SetSiteSettings(Retries(1));
    harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitFor([&] { return site.Hits("/d/1_2.htm") == 1; }));
    harness.team.Stop(id); // the worker waits out its back-off of about a second
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(Records(id), (std::vector<std::string>{"T1-1|Detail 1_1"}));
    EXPECT_EQ(app.Rows(id, "select vCount from urls")[0][0], "1");
    EXPECT_TRUE(Ledger(id).empty());

    TeamHarness next(app, 5, 1); // the next start of the program
    next.Add(id);
    Run(next, id);
    EXPECT_EQ(Records(id), (std::vector<std::string>{"T1-1|Detail 1_1", "T1-2|Detail 1_2"}));
}

TEST_F(SiteFaultsRunTest, ALinkedPageThatRecoversFillsItsRecordInPlace) {
    const std::string id = app.AddTask(DetailTask());
    site.SetFaults("/d/1_2.htm", {503, 503});
    TeamHarness harness(app, 5, 1);
    harness.settings.SetSiteSettings(Retries(1));
    harness.Add(id);
    Run(harness, id);

    EXPECT_EQ(Records(id), (std::vector<std::string>{"T1-1|Detail 1_1", "T1-2|"}));
    const std::vector<FailedPage> ledger = Ledger(id);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0].url, site.Base() + "/d/1_2.htm");
    EXPECT_EQ(ledger[0].tries, 2);
    EXPECT_THAT(ledger[0].reason, HasSubstr("HTTP 503"));
    EXPECT_EQ(ledger[0].listUrl, site.Base() + "/list_1.htm");
    EXPECT_EQ(ledger[0].recordNo, 1);
    EXPECT_EQ(std::to_string(ledger[0].recordId), app.Rows(id, "select max(ID) from data")[0][0]);
    const auto messages = harness.LogMessages(id);
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), "失败的网页：1 个（可用“重试失败的网页”再试）"),
        messages.end());

    Run(harness, id, true);
    EXPECT_EQ(Records(id), (std::vector<std::string>{"T1-1|Detail 1_1", "T1-2|Detail 1_2"}));
    EXPECT_TRUE(Ledger(id).empty());
    Run(harness, id, true);
    EXPECT_EQ(Records(id).size(), 2u);
}

TEST_F(SiteFaultsRunTest, TwoRetriesGatherAPageThatFailsTwice) {
    const std::string id = app.AddTask(DetailTask());
    site.SetFaults("/d/1_2.htm", {503, 503});
    TeamHarness harness(app, 5, 1);
    harness.settings.SetSiteSettings(Retries(2));
    harness.Add(id);
    Run(harness, id);
    EXPECT_EQ(Records(id), (std::vector<std::string>{"T1-1|Detail 1_1", "T1-2|Detail 1_2"}));
    EXPECT_TRUE(Ledger(id).empty());
    EXPECT_EQ(site.Hits("/d/1_2.htm"), 3);
}

TEST_F(SiteFaultsRunTest, AListPageThatRecoversStoresItsRecordsOnce) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    site.SetFaults("/list_2.htm", {500, 500});
    TeamHarness harness(app);
    harness.settings.SetSiteSettings(Retries(0));
    harness.Add(id);
    Run(harness, id);
    EXPECT_EQ(app.Rows(id, "select count(*) from data")[0][0], "2");
    ASSERT_EQ(Ledger(id).size(), 1u);
    EXPECT_EQ(Ledger(id)[0].url, site.Base() + "/list_2.htm");
    EXPECT_THAT(Ledger(id)[0].reason, HasSubstr("HTTP 500"));

    Run(harness, id, true);
    Run(harness, id, true);
    const auto titles = app.Rows(id, "select 标题1 from data order by 标题1");
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[2][0], "T2-1");
    EXPECT_EQ(titles[3][0], "T2-2");
    EXPECT_TRUE(Ledger(id).empty());
    EXPECT_EQ(app.Rows(id, "select vCount from urls order by rowid")[1][0], "2");
}

TEST_F(SiteFaultsRunTest, ARefusedConnectionIsInTheLedgerWithItsReason) {
    const std::string base = "http://127.0.0.1:" + std::to_string(ClosedPort());
    const std::string id = app.AddTask(TestApp::ListTask(base, "1", "1"));
    TeamHarness harness(app);
    harness.settings.SetSiteSettings(Retries(0));
    harness.Add(id);
    Run(harness, id);
    const std::vector<FailedPage> ledger = Ledger(id);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0].url, base + "/list_1.htm");
    EXPECT_THAT(ledger[0].reason, HasSubstr("连接被拒绝"));
}

// Every worker of every task waits its turn at the host.
TEST_F(SiteFaultsRunTest, RequestsToOneHostKeepTheDelayAcrossTasks) {
    const std::string first = app.AddTask(TestApp::ListTask(site.Base(), "1", "3"));
    const std::string second = app.AddTask(TestApp::ListTask(site.Base(), "4", "6"));
    TeamHarness harness(app);
    FetchSettings settings;
    settings.hostDelayMs = 250;
    harness.settings.SetSiteSettings(settings);
    harness.Add(first);
    harness.Add(second);
    // The workers fetch every page again, so that they queue at the host with the seedings.
    harness.Task(first).KeptTexts().SetBounds(0, 0);
    harness.Task(second).KeptTexts().SetBounds(0, 0);
    harness.team.Start(first);
    harness.team.Start(second);
    ASSERT_TRUE(harness.WaitSettled({first, second}));
    const auto arrivals = site.Arrivals();
    ASSERT_EQ(arrivals.size(), 12u); // seeding and gathering, six pages each
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        // The server sees each request a little after the gate let it go.
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 250ms - 30ms) << i;
    }
}

TEST_F(SiteFaultsRunTest, OptionsProxyAndUserAgentAndTaskHeadersReachTheSite) {
    {
        std::ofstream ini(app.Dir() / "data" / "option.ini");
        ini << "[Options]\nProxy=http://127.0.0.1:"
            << site.Base().substr(site.Base().rfind(':') + 1) << "\nUser_Agent=Tarvik-Test/1.0\n";
    }
    const std::string id = app.AddTask(TestApp::ListTask("http://site.invalid", "1", "2"));
    {
        TConn conn(app.AppPath());
        conn.Open();
        TaskOptions::Write(conn.sConn(), id, TaskOptions::Headers, "Cookie: session=7\n");
    }
    TeamHarness harness(app);
    harness.settings.LoadLimits();
    harness.Add(id);
    harness.Task(id).KeptTexts().SetBounds(0, 0); // the workers' requests go out too
    Run(harness, id);
    EXPECT_EQ(Records(id).size(), 4u);
    EXPECT_EQ(site.ProxiedHits(), 4); // seeding and gathering, two pages each
    EXPECT_EQ(site.LastHeader("/list_2.htm", "User-Agent"), "Tarvik-Test/1.0");
    EXPECT_EQ(site.LastHeader("/list_2.htm", "Cookie"), "session=7");
}

} // namespace
} // namespace tarvik::test
