// How runs end and what they say about it, through the task team against the loopback site:
// the reason of every kind of end, a seeding whose pages fail and recover, a page whose records
// change between their count and the visit, a retry with nothing to retry, and the times the
// task log keeps.
#include "FailedPages.h"
#include "KeptPages.h"
#include "LineCodes.h"
#include "RecordPages.h"
#include "TConn.h"
#include "TaskOptions.h"
#include "TeamHarness.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tarvik::test {
namespace {

using namespace std::chrono_literals;

FetchSettings NoRetries() {
    FetchSettings settings;
    settings.retryCount = 0;
    return settings;
}

// "<li><b>T<page>-<j>…" records, as the record site writes them.
LoopbackReply Records(int page, int count) {
    std::string body = "<html><body>\r\n";
    for (int j = 1; j <= count; ++j) {
        body += "<li><b>" + RecordTitle(page, j) + "</b></li>\r\n";
    }
    return {body + "</body></html>\r\n"};
}

// The record site, and beside it /down_<n>.htm, which always answers 503, and
// /changing/<first>_<later>.htm, whose first answer holds <first> records and every later one
// <later>.
std::vector<LoopbackPage> EndPages() {
    auto asked = std::make_shared<std::pair<std::mutex, std::map<std::string, int>>>();
    std::vector<LoopbackPage> pages = {
        {R"(/down_(\d+)\.htm)",
         [](const std::vector<std::string>&) {
             return LoopbackReply{"busy", "text/html", 503};
         }},
        {R"(/changing/(\d+)_(\d+)\.htm)",
         [asked](const std::vector<std::string>& match) {
             std::lock_guard lock(asked->first);
             const bool first = asked->second[match[0]]++ == 0;
             return Records(7, std::stoi(first ? match[1] : match[2]));
         }},
    };
    for (LoopbackPage& page : RecordPages()) {
        pages.push_back(std::move(page));
    }
    return pages;
}

class TaskEndRunTest : public ::testing::Test {
public: // the table of ends builds its tasks through these
    // Runs the task to its end in a team that keeps end reasons in the main database; with
    // retry, only its failed pages.
    void Run(const std::string& id, bool retry = false, int threads = 3) {
        TeamHarness harness(app, 5, threads);
        harness.settings.SetSiteSettings(NoRetries());
        harness.team.SetMainDatabase(&m_main.sConn());
        harness.Add(id);
        if (retry) {
            ASSERT_TRUE(harness.team.StartRetry(id));
        } else {
            harness.team.Start(id);
        }
        ASSERT_TRUE(harness.WaitSettled({id}));
        m_status = harness.Task(id).Info().Status;
        m_progress = harness.Task(id).Info().Progress;
        m_reason = harness.Task(id).Info().EndReason;
        m_log = harness.LogMessages(id);
    }
    std::string Stored(const std::string& id) {
        return TaskOptions::Read(m_main.sConn(), id, TaskOptions::EndReason);
    }
    std::string Failed(const std::string& id) const {
        return "原因见任务信息页或“tarvik-cli failed " + id +
               "”；排除后可用“重试失败的网页”（tarvik-cli run " + id + " --retry-failed）再试";
    }
    TaskSpec Range(const std::string& path, const std::string& start, const std::string& end) {
        TaskSpec task = TestApp::ListTask(site.Base(), start, end);
        task.url = site.Base() + path;
        return task;
    }
    TaskSpec LinksPage() {
        TaskSpec task = Range("/links/index.htm", "[url]", "[/url]");
        return task;
    }

    LoopbackSite site{EndPages()};
    TestApp app;
    TConn m_main{app.AppPath()};
    int m_status = -1;
    std::string m_progress;
    std::string m_reason;
    std::vector<std::string> m_log;

    void SetUp() override { m_main.Open(); }
};

struct EndCase {
    const char* name;
    std::function<TaskSpec(TaskEndRunTest&)> task;
    int status;
    const char* progress;
    // The reason, given the task's id.
    std::function<std::string(TaskEndRunTest&, const std::string&)> reason;
};

// Every kind of end says why: in the task, in its log (unless it finished), and in the main
// database, where the next start of the program finds it.
TEST_F(TaskEndRunTest, EveryEndSaysWhy) {
    const std::string base = site.Base();
    const std::vector<EndCase> cases = {
        {"finished", [](TaskEndRunTest& t) { return t.Range("/list_*.htm", "1", "2"); },
         TaskStatus::Finished, "100.00",
         [](TaskEndRunTest&, const std::string&) {
             return std::string("任务完成：全部 2 个网页都已采集完，共 10 条记录");
         }},
        {"no rules",
         [](TaskEndRunTest& t) {
             TaskSpec task = t.Range("/list_*.htm", "1", "2");
             task.rules.clear();
             return task;
         },
         TaskStatus::Stopped, "0.0",
         [](TaskEndRunTest&, const std::string&) {
             return std::string("任务没有规则，无法采集：请先修改任务，至少添加一条规则");
         }},
        {"no page fetched", [](TaskEndRunTest& t) { return t.Range("/down_*.htm", "1", "3"); },
         TaskStatus::Stopped, "0.0",
         [](TaskEndRunTest& t, const std::string& id) {
             return "没有一个网页能够获取：3 个网页失败，" + t.Failed(id);
         }},
        {"no link on the list page",
         [](TaskEndRunTest& t) { return t.Range("/links/index.htm", "[nothing]", "[/nothing]"); },
         TaskStatus::Stopped, "0.0",
         [base](TaskEndRunTest&, const std::string&) {
             return "列表页 " + base +
                    "/links/index.htm 上没有找到网页链接：请检查任务的起始值和结束值（列表页"
                    "模式下是链接前后的标记）";
         }},
        {"no begin marker found",
         [](TaskEndRunTest& t) {
             TaskSpec task = t.Range("/list_*.htm", "1", "2");
             task.rules = {{"价格", 0, "<price>", "</price>"}, {"标题", 0, "<b>", "</b>"}};
             return task;
         },
         TaskStatus::Stopped, "0.0",
         [](TaskEndRunTest&, const std::string&) {
             return std::string("2 个网页上都没有找到记录：规则“价格”的开始标记在哪个网页上都"
                                "没有找到，请修改这条规则");
         }},
        {"no selector match",
         [](TaskEndRunTest& t) {
             TaskSpec task = t.Range("/list_*.htm", "1", "2");
             task.rules = {{"标题", 0, "<b>", "</b>"},
                           {"价格", 0, "", "", 0, false, 1, "span.price"}};
             return task;
         },
         TaskStatus::Stopped, "99.99",
         [](TaskEndRunTest&, const std::string&) {
             return std::string("2 个网页上都没有找到记录：规则“价格”的选择器在哪个网页上都"
                                "没有找到，请修改这条规则");
         }},
        {"every begin marker found, no end marker",
         [](TaskEndRunTest& t) {
             TaskSpec task = t.Range("/list_*.htm", "1", "2");
             task.rules = {{"标题", 0, "<b>", "</nothing>"}};
             return task;
         },
         TaskStatus::Stopped, "0.0",
         [](TaskEndRunTest&, const std::string&) {
             return std::string(
                 "2 个网页上都没有找到记录：各规则的开始标记都找到过，请检查规则的结束标记");
         }},
        {"some pages failed", [](TaskEndRunTest& t) { return t.Range("/list_*.htm", "1", "3"); },
         TaskStatus::Stopped, "99.99",
         [](TaskEndRunTest& t, const std::string& id) {
             return "有 1 个网页失败，" + t.Failed(id);
         }},
        {"no result database",
         [](TaskEndRunTest& t) {
             std::filesystem::remove(t.app.Dir() / "data" / "empty_db.mdb");
             return t.Range("/list_*.htm", "1", "2");
         },
         TaskStatus::Stopped, "0.0",
         [](TaskEndRunTest& t, const std::string&) {
             return "无法建立结果数据库：模板文件 " + t.app.AppPath() +
                    "data/empty_db.mdb 不存在，请重新安装本程序";
         }},
    };
    for (const EndCase& end : cases) {
        SCOPED_TRACE(end.name);
        const std::string id = app.AddTask(end.task(*this));
        if (std::string(end.name) == "some pages failed") {
            site.SetFaults("/list_2.htm", {503, 503}); // the count, then the visit
        }
        Run(id);
        const std::string reason = end.reason(*this, id);
        EXPECT_EQ(m_reason, reason);
        EXPECT_EQ(m_status, end.status);
        EXPECT_EQ(m_progress, end.progress);
        EXPECT_EQ(Stored(id), reason);
        if (end.status == TaskStatus::Finished) {
            EXPECT_EQ(m_log.back(), "任务完成！");
        } else {
            ASSERT_GE(m_log.size(), 2u);
            EXPECT_EQ(m_log.back(), "结束原因：" + reason);
            EXPECT_EQ(m_log.at(m_log.size() - 2), "任务终止！");
        }
        // A task loaded anew (the next start of the program) shows it on its information page.
        TeamHarness again(app);
        TTaskInfo& info = again.Add(id);
        EXPECT_EQ(info.EndReason, reason);
        const std::vector<LogEntry> intro = again.Task(id).TaskLog().Entries();
        EXPECT_NE(std::find(intro.begin(), intro.end(), LogEntry{"上次结束：", reason}),
                  intro.end());
    }
}

// A pause says that the user stopped the task; the next start forgets it.
TEST_F(TaskEndRunTest, APauseSaysTheUserStoppedIt) {
    site.SetDelayMs(200);
    const std::string id = app.AddTask(Range("/list_*.htm", "1", "4"));
    {
        TeamHarness harness(app, 5, 1);
        harness.team.SetMainDatabase(&m_main.sConn());
        harness.Add(id);
        harness.team.Start(id);
        harness.HandleLinesFor(100ms);
        harness.team.Pause(id);
        EXPECT_EQ(harness.Task(id).Info().EndReason, "已由用户暂停：再次开始时从中断处继续");
        EXPECT_EQ(Stored(id), "已由用户暂停：再次开始时从中断处继续");
    }
    site.SetDelayMs(0);
    Run(id);
    EXPECT_EQ(m_reason, "任务完成：全部 4 个网页都已采集完，共 20 条记录");
}

// A page whose count failed while the list was made goes into the ledger with an unknown count
// and is said in the log; when its visit fails too the task ends short of 100 %, and the retry
// completes it at exactly 100 %.
TEST_F(TaskEndRunTest, ASeedingPageThatFailsIsRetriedToExactlyAHundredPercent) {
    const std::string id = app.AddTask(Range("/list_*.htm", "1", "2"));
    site.SetFaults("/list_2.htm", {503, 503});
    Run(id);
    EXPECT_EQ(m_status, TaskStatus::Stopped);
    EXPECT_EQ(m_progress, "99.99");
    const std::string page2 = site.Base() + "/list_2.htm";
    EXPECT_NE(
        std::find(m_log.begin(), m_log.end(),
                  "网页访问失败：" + page2 +
                      "，服务器返回错误（HTTP 503），共试 1 次（生成网页列表时；采集时再试）"),
        m_log.end());
    // The information page lists the failed page with its reason, as `tarvik-cli failed` does.
    EXPECT_NE(std::find(m_log.begin(), m_log.end(),
                        "  " + page2 + "，服务器返回错误（HTTP 503），共试 2 次"),
              m_log.end());
    EXPECT_EQ(app.Rows(id, "select aCount, vCount from urls where url = '" + page2 + "'"),
              (std::vector<std::vector<std::string>>{{"-1", "0"}}));

    Run(id, true);
    EXPECT_EQ(m_status, TaskStatus::Finished);
    EXPECT_EQ(m_progress, "100.00");
    EXPECT_EQ(m_reason, "任务完成：全部 2 个网页都已采集完，共 10 条记录");
    EXPECT_TRUE(FailedPages::ReadTask(app.AppPath(), id).empty());
    EXPECT_EQ(ResultDatabase::TaskProgressText(app.AppPath(), id), "100.00");
    EXPECT_EQ(app.SortedTitles(id).size(), 10u);
}

// A count that failed while the visit of the same run reads the page through: no ledger row is
// left, and the page's records are counted by the visit.
TEST_F(TaskEndRunTest, ASeedingFailureThatTheVisitRecoversFinishesTheRun) {
    const std::string id = app.AddTask(Range("/list_*.htm", "1", "2"));
    site.SetFaults("/list_2.htm", {503});
    Run(id);
    EXPECT_EQ(m_status, TaskStatus::Finished);
    EXPECT_EQ(m_progress, "100.00");
    EXPECT_TRUE(FailedPages::ReadTask(app.AppPath(), id).empty());
}

// A list page that cannot be read is not searched for links: it waits in the ledger, the run
// fetched nothing, and the retry reads it and gathers its pages.
TEST_F(TaskEndRunTest, AListPageThatFailsIsReadAgainByTheRetry) {
    const std::string id = app.AddTask(LinksPage());
    site.SetFaults("/links/index.htm", {503});
    Run(id);
    EXPECT_EQ(m_status, TaskStatus::Stopped);
    EXPECT_EQ(m_reason, "没有一个网页能够获取：1 个网页失败，" + Failed(id));
    EXPECT_TRUE(app.Rows(id, "select * from urls").empty());
    const std::vector<FailedPage> ledger = FailedPages::ReadTask(app.AppPath(), id);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_TRUE(ledger[0].IsTaskListPage());

    Run(id, true);
    EXPECT_EQ(m_status, TaskStatus::Finished) << m_reason;
    EXPECT_EQ(m_progress, "100.00");
    EXPECT_TRUE(FailedPages::ReadTask(app.AppPath(), id).empty());
    EXPECT_EQ(app.Rows(id, "select url from urls").size(), 3u);
    EXPECT_EQ(app.SortedTitles(id).size(), 10u);
}

// A page whose records change between their count and the visit (the seeding's text not kept,
// so the worker fetches it again) is done once visited to its end: the task finishes at
// exactly 100 %, and the next start visits nothing.
TEST_F(TaskEndRunTest, APageWhoseCountChangesBeforeItsVisitStillFinishes) {
    for (const char* path : {"/changing/3_5.htm", "/changing/4_2.htm"}) {
        SCOPED_TRACE(path);
        const std::string id = app.AddTask(Range(path, "0", "0"));
        {
            TeamHarness harness(app, 5, 1);
            harness.Add(id);
            harness.Task(id).KeptTexts().SetBounds(0, 0);
            harness.team.Start(id);
            ASSERT_TRUE(harness.WaitSettled({id}));
            EXPECT_EQ(harness.Task(id).Info().Status, TaskStatus::Finished);
            EXPECT_EQ(harness.Task(id).Info().Progress, "100.00");
        }
        EXPECT_EQ(site.Hits(path), 2);
        Run(id);
        EXPECT_EQ(m_status, TaskStatus::Finished);
        EXPECT_EQ(site.Hits(path), 2); // done: not visited again
    }
}

// The entry that starts a run keeps the time it was written, though the seeding ends in a later
// second and the run goes on with that log.
TEST_F(TaskEndRunTest, TheFirstEntryKeepsItsOwnTimeAcrossTheSeeding) {
    const std::string id = app.AddTask(Range("/list_*.htm", "1", "1"));
    site.SetDelayMs(1200); // the seeding's count of the one list page ends a second later
    TeamHarness harness(app, 5, 1);
    harness.Add(id);
    harness.team.Start(id);
    const LogEntry first = harness.Task(id).TaskLog().Entries().front();
    ASSERT_EQ(first.second, "执行任务：测试任务");
    ASSERT_TRUE(harness.WaitSettled({id}));
    const std::vector<LogEntry> log = harness.Task(id).TaskLog().Entries();
    EXPECT_EQ(log.front(), first);
    EXPECT_EQ(log.at(1).second, "正在初始化任务 .. 完成！");
    EXPECT_EQ(log.at(1).first, first.first); // completed in place: the time of its start
    EXPECT_NE(log.at(2).first, first.first); // "正在启动线程" came after the seeding
}

// Retrying a task whose ledger is empty starts nothing and says so, in the log.
TEST_F(TaskEndRunTest, ARetryWithNothingFailedSaysSoAndRunsNothing) {
    const std::string id = app.AddTask(Range("/list_*.htm", "1", "2"));
    TeamHarness harness(app, 5, 1);
    harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    const int hits = site.TotalHits();
    EXPECT_FALSE(harness.team.StartRetry(id));
    EXPECT_EQ(harness.LogMessages(id).back(), "没有失败的网页需要重试");
    EXPECT_EQ(harness.Task(id).Info().Status, TaskStatus::Finished);
    harness.HandleLinesFor(100ms);
    EXPECT_EQ(site.TotalHits(), hits);
}

} // namespace
} // namespace tarvik::test
