// Whole runs of tasks whose pages are rendered in the browser: a list built by script from a JSON
// endpoint, each page rendered once, the wait for a text, a page past the cap in the failed-page
// ledger, a browser killed in the middle of a task, and no browser left behind.
#include "BrowserPool.h"
#include "BrowserTrace.h"
#include "FailedPages.h"
#include "LoopbackSite.h"
#include "TConn.h"
#include "TaskOptions.h"
#include "TeamHarness.h"
#include "TestApp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

namespace tarvik::test {
namespace {

using testing::HasSubstr;

constexpr int Pages = 4;
constexpr int PerPage = 3;

// /js_<n>.htm fills its list from /data_<n>.json (slow); /late_<n>.htm adds its one record a
// second after loading; /stuck_<n>.htm waits for a script that answers only after the delay.
// The scripts write no "<b>" themselves (but /shown_<n>.htm's, whose source the extraction never
// sees).
std::vector<LoopbackPage> ScriptPages() {
    const std::string head = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>";
    return {
        {"/js_(\\d+)\\.htm",
         [head](const auto& match) {
             const std::string body =
                 head + "<ul id=\"list\"></ul><script>fetch('/data_" + match[1] +
                 ".json').then(r => r.json()).then(items => { document.getElementById('list')"
                 ".innerHTML = items.map(i => '<li><' + 'b>' + i + '<' + '/b></li>').join(''); });"
                 "</script></body></html>";
             // every load reaches the site
             return LoopbackReply{body, "text/html", 200, {{"Cache-Control", "no-store"}}};
         }},
        {"/data_(\\d+)\\.json",
         [](const auto& match) {
             std::string items;
             for (int j = 1; j <= PerPage; ++j) {
                 items += (j > 1 ? ",\"J" : "\"J") + match[1] + "-" + std::to_string(j) + "\"";
             }
             return LoopbackReply{
                 "[" + items + "]", "application/json", 200, {{"Cache-Control", "no-store"}}};
         },
         true},
        // /count_<n>.htm: n records from /counts_<n>.json; the first page's answer comes last.
        {"/count_(\\d+)\\.htm",
         [head](const auto& match) {
             return LoopbackReply{head + "<ul id=\"list\"></ul><script>fetch('/counts_" + match[1] +
                                  ".json').then(r => r.json()).then(n => { document.getElementById("
                                  "'list').innerHTML = Array.from({length: n}, (_, i) => '<li><' + "
                                  "'b>C' + n + '-' + i + '<' + '/b></li>').join(''); });</script>"
                                  "</body></html>"};
         }},
        {"/counts_1\\.json",
         [](const auto&) {
             return LoopbackReply{"1", "application/json"};
         },
         true},
        {"/counts_(\\d+)\\.json",
         [](const auto& match) {
             return LoopbackReply{match[1], "application/json"};
         }},
        {"/late_(\\d+)\\.htm",
         [head](const auto& match) {
             return LoopbackReply{head +
                                  "<script>setTimeout(() => document.body.insertAdjacentHTML("
                                  "'beforeend', '<' + 'b>\xE6\x99\x9A' + '\xE5\x88\xB0" +
                                  match[1] + "<' + '/b>'), 1000);</script></body></html>"};
         }},
        {"/stuck_(\\d+)\\.htm",
         [head](const auto&) {
             return LoopbackReply{head +
                                  "<b>S</b><script src=\"/hang.js\"></script></body></html>"};
         }},
        // /shown_<n>.htm: its script holds the wait text "共" and the markers before it builds
        // the list half a second after loading; a style and a template hold markers too. Only
        // the built list is what the page shows.
        {"/shown_(\\d+)\\.htm",
         [head](const auto& match) {
             return LoopbackReply{
                 head +
                 "<style>/* <b>style</b> */</style><template><b>template</b></template>"
                 "<div id=\"list\"></div><script>var data = [['A" +
                 match[1] + "-1'], ['A" + match[1] +
                 "-2']]; setTimeout(function () { var h = ''; for (var i = 0; i < data.length; "
                 "i++) { h += '<b>' + data[i][0] + '</b>'; } document.getElementById('list')"
                 ".innerHTML = h + '<p>\xE5\x85\xB1 ' + data.length + ' \xE6\x9D\xA1</p>'; }, "
                 "500);</script></body></html>"};
         }},
        {"/hang.js",
         [](const auto&) {
             return LoopbackReply{"", "text/javascript"};
         },
         true},
    };
}

std::vector<std::string> ScriptTitles() {
    std::vector<std::string> titles;
    for (int page = 1; page <= Pages; ++page) {
        for (int j = 1; j <= PerPage; ++j) {
            titles.push_back("J" + std::to_string(page) + "-" + std::to_string(j));
        }
    }
    std::sort(titles.begin(), titles.end());
    return titles;
}

class RenderRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BrowserPool::Installed()) << BrowserTrace::MissingBrowser;
        trace.ApplyToProcess();
    }
    void TearDown() override {
        BrowserPool::Process().Shutdown();
        BrowserPool::Process().SetCaps(RenderCaps());
        EXPECT_TRUE(trace.WaitUntilGone())
            << "a browser process or its folder was left behind (" << trace.Leftovers() << ")";
    }
    // A task over pages 1..last of the pattern; rendered unless told, waiting for waitFor.
    std::string AddTask(const std::string& pattern, int last, bool render = true,
                        const std::string& waitFor = {}) {
        TaskSpec task = TestApp::ListTask(site.Base(), "1", std::to_string(last));
        task.url = site.Base() + pattern;
        const std::string id = app.AddTask(task);
        TConn conn(app.AppPath());
        conn.Open();
        TaskOptions::Write(conn.sConn(), id, TaskOptions::Render,
                           render ? TaskOptions::RenderByBrowser : TaskOptions::RenderByFetcher);
        TaskOptions::Write(conn.sConn(), id, TaskOptions::WaitFor, waitFor);
        return id;
    }
    void Run(TeamHarness& harness, const std::string& id) {
        harness.Add(id);
        harness.team.Start(id);
        ASSERT_TRUE(harness.WaitSettled({id}));
    }

    BrowserTrace trace;
    LoopbackSite site{ScriptPages(), 200};
    TestApp app;
};

TEST_F(RenderRunTest, AListBuiltByScriptIsGatheredOnlyWhenRendered) {
    const std::string fetched = AddTask("/js_*.htm", Pages, false);
    const std::string rendered = AddTask("/js_*.htm", Pages);
    TeamHarness harness(app);
    Run(harness, fetched);
    Run(harness, rendered);
    EXPECT_TRUE(app.SortedTitles(fetched).empty());
    EXPECT_EQ(app.SortedTitles(rendered), ScriptTitles());
    EXPECT_EQ(harness.Task(rendered).Info().Progress, "100.00"); // the seeding counted rendered
}

// The workers cut the documents the seeding rendered to count their records: no page is loaded
// twice.
TEST_F(RenderRunTest, EachPageIsRenderedOnce) {
    const std::string id = AddTask("/js_*.htm", Pages);
    TeamHarness harness(app);
    Run(harness, id);
    EXPECT_EQ(app.SortedTitles(id), ScriptTitles());
    for (int page = 1; page <= Pages; ++page) {
        EXPECT_EQ(site.Hits("/js_" + std::to_string(page) + ".htm"), 1) << page;
        EXPECT_EQ(site.Hits("/data_" + std::to_string(page) + ".json"), 1) << page;
    }
    EXPECT_EQ(harness.Task(id).Info().Progress, "100.00");
}

TEST_F(RenderRunTest, TheSeedingCountsRenderedPagesTogetherInTheOrderOfTheRange) {
    constexpr int Last = 7;
    app.WriteLimits(5, 3);
    const std::string id = AddTask("/count_*.htm", Last);
    TeamHarness harness(app);
    Run(harness, id);
    const auto rows = app.Rows(id, "select url, aCount from urls order by rowid");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(Last));
    for (int page = 1; page <= Last; ++page) {
        EXPECT_EQ(rows[page - 1][0], site.Base() + "/count_" + std::to_string(page) + ".htm");
        EXPECT_EQ(rows[page - 1][1], std::to_string(page));
    }
    EXPECT_EQ(harness.Task(id).Info().Progress, "100.00");
}

TEST_F(RenderRunTest, WaitForTakesThePageOnceTheTextCame) {
    const std::string id = AddTask("/late_*.htm", 2, true, "\xE6\x99\x9A\xE5\x88\xB0");
    TeamHarness harness(app);
    Run(harness, id);
    EXPECT_EQ(app.SortedTitles(id), (std::vector<std::string>{"\xE6\x99\x9A\xE5\x88\xB0"
                                                              "1",
                                                              "\xE6\x99\x9A\xE5\x88\xB0"
                                                              "2"}));
}

TEST_F(RenderRunTest, TheWaitTextIsLookedForInWhatThePageShowsAndNoScriptYieldsRecords) {
    const std::string id = AddTask("/shown_*.htm", 2, true, "\xE5\x85\xB1"); // 共
    TeamHarness harness(app);
    Run(harness, id);
    EXPECT_EQ(app.SortedTitles(id), (std::vector<std::string>{"A1-1", "A1-2", "A2-1", "A2-2"}));
    // The seeding counted the same blocks on the same documents.
    EXPECT_EQ(harness.Task(id).Info().Progress, "100.00");
}

TEST_F(RenderRunTest, APageThatNeverFinishesLandsInTheLedger) {
    RenderCaps caps;
    caps.pageMs = 1000;
    BrowserPool::Process().SetCaps(caps);
    site.SetDelayMs(2500);
    const std::string id = AddTask("/stuck_*.htm", 1);
    TeamHarness harness(app);
    Run(harness, id);
    EXPECT_TRUE(app.SortedTitles(id).empty());
    const std::vector<FailedPage> ledger = FailedPages::ReadTask(app.AppPath(), id);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0].url, site.Base() + "/stuck_1.htm");
    EXPECT_THAT(ledger[0].reason, HasSubstr("未加载完成"));
}

// The browser dies while the seeding renders the pages to count them (the workers cut what it
// rendered): the pages it held are rendered again in a new one.
TEST_F(RenderRunTest, AKilledBrowserIsRestartedAndEveryRecordIsStoredOnce) {
    const std::string id = AddTask("/js_*.htm", Pages);
    const int launches = BrowserPool::Process().Launches();
    TeamHarness harness(app);
    harness.Add(id);
    harness.team.Start(id);
    // A page's data answers slowly: the browser is in the middle of rendering it.
    ASSERT_TRUE(harness.WaitFor([&] { return site.Hits("/data_1.json") > 0; }));
    const pid_t browser = BrowserPool::Process().BrowserPid();
    ASSERT_GT(browser, 0);
    kill(browser, SIGKILL);
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(app.SortedTitles(id), ScriptTitles());
    EXPECT_GE(BrowserPool::Process().Launches(), launches + 2);
    EXPECT_TRUE(FailedPages::ReadTask(app.AppPath(), id).empty());
}

} // namespace
} // namespace tarvik::test
