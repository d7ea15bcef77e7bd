// End-to-end runs through the task team against the loopback site: seeding in both range
// directions and from a list page, page rules with child rules, UTF-8 pages, the completeness
// option, the running limit, pause and resume, a pause during seeding, restart, resumption of a
// reused database, a missing template, and the exact task log of a first run.
#include "LineCodes.h"
#include "RecordPages.h"
#include "ResultDatabase.h"
#include "SystemText.h"
#include "TGatherThread.h"
#include "TeamHarness.h"
#include "TestApp.h"
#include "TextSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace tarvik::test {
namespace {

// Takes the value at one index from each row. `at` throws if a row is shorter than that, so a
// query with too few columns fails the test instead of reading past the row.
std::vector<std::string> Column(const std::vector<std::vector<std::string>>& rows, int column) {
    std::vector<std::string> values;
    for (const auto& row : rows) {
        values.push_back(row.at(column));
    }
    return values;
}

// Takes the vector by value and sorts that copy, so the caller's vector keeps its order.
std::vector<std::string> Sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// The titles every list page from..to of the site holds.
std::vector<std::string> SiteTitles(const std::vector<int>& pages, int perPage) {
    // Gathers the titles of records 1..perPage of each page in the given list, then sorts them.
    // For example, pages {9, 10} with perPage 5 give ten titles. Their sorted order is what the
    // stored titles are compared against, whatever order the run stored them in.
    std::vector<std::string> titles;
    for (int page : pages) {
        for (int j = 1; j <= perPage; ++j) {
            titles.push_back(RecordTitle(page, j));
        }
    }
    return Sorted(titles);
}

// Each test gets its own loopback site serving RecordPages and its own app. Nothing gathered by
// one test is seen by another.
class GatherRunTest : public ::testing::Test {
protected:
    // The title of every record the task stored, sorted.
    std::vector<std::string> StoredTitles(const std::string& id) {
        // Column 1 is the first rule's value, because the data table's first column is the record
        // ID.
        return Sorted(Column(app.Rows(id, "select * from data"), 1));
    }

    LoopbackSite site{RecordPages()};
    TestApp app;
};

// The numbers from..to, in this order.
std::vector<int> PageRange(int from, int to) {
    // Empty when from > to. The 200-page range case uses this instead of a literal list.
    std::vector<int> pages;
    for (int page = from; page <= to; ++page) {
        pages.push_back(page);
    }
    return pages;
}

// A refused value of the options file is told in the log of every run, which goes on with
// the default.
TEST_F(GatherRunTest, ARefusedOptionIsWarnedOfInTheRunsLog) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    TeamHarness harness(app);
    // The options file is written after the harness exists, so the limits are loaded again here.
    // That reload must return exactly one refused value and leave the thread limit at its default.
    std::ofstream(app.Dir() / "data" / "option.ini") << "[Options]\nMax_Task_Threads=100000\n";
    ASSERT_EQ(harness.settings.LoadLimits().size(), 1u);
    EXPECT_EQ(harness.settings.MaxTaskThreads(), AppSettings::DefaultMaxTaskThreads);
    harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    const std::vector<std::string> log = harness.LogMessages(id);
    ASSERT_GE(log.size(), 2u);
    // The warning comes second in the log, right after the line that opens the run, and quotes the
    // settings' own text.
    EXPECT_EQ(log[1], "警告：" + harness.settings.LoadWarnings()[0]);
    EXPECT_EQ(harness.LinesWithCode(LineCode::WorkerCreated).size(), 3u); // the default
    EXPECT_EQ(log.back(), "任务完成！");
}

// start and end are the task's range fields as typed. pages is the order in which the urls table
// must list them.
struct RangeCase {
    std::string start;
    std::string end;
    std::vector<int> pages; // in seeding order
};

class RangeModeTest : public GatherRunTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeModeTest, SeedsPagesInOrderAndGathersEveryRecordOnce) {
    const RangeCase& param = GetParam();
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), param.start, param.end));
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));

    std::vector<std::string> urls;
    for (int page : param.pages) {
        urls.push_back(site.Base() + "/list_" + std::to_string(page) + ".htm");
    }
    // By rowid the urls table gives the order the pages were seeded in. Both counters of each page
    // must equal the records the page holds.
    const auto rows = app.Rows(id, "select url, aCount, vCount from urls order by rowid");
    EXPECT_EQ(Column(rows, 0), urls);
    for (const auto& row : rows) {
        EXPECT_EQ(row[1], std::to_string(RecordsPerPage));
        EXPECT_EQ(row[2], std::to_string(RecordsPerPage));
    }
    EXPECT_EQ(StoredTitles(id), SiteTitles(param.pages, RecordsPerPage));
    EXPECT_EQ(info.Status, TaskStatus::Finished);
    // A finished run shows exactly "100.00".
    EXPECT_EQ(info.Progress, "100.00");
    EXPECT_EQ(info.RecordCount.load(), static_cast<int>(param.pages.size()) * RecordsPerPage);
    EXPECT_EQ(harness.LogMessages(id).back(), "任务完成！");
    // The team must be idle afterwards, with no running task and its timer off.
    EXPECT_EQ(harness.team.RunningCount(), 0);
    EXPECT_FALSE(harness.team.TimerOn());
}

// Covers ascending, descending (3 down to 1), a single page, a range crossing from one digit to
// two, and 200 pages.
INSTANTIATE_TEST_SUITE_P(Ranges, RangeModeTest,
                         ::testing::Values(RangeCase{"1", "3", {1, 2, 3}},
                                           RangeCase{"3", "1", {3, 2, 1}}, RangeCase{"5", "5", {5}},
                                           RangeCase{"9", "10", {9, 10}},
                                           // more pages than the seeding counts ahead
                                           RangeCase{"1", "200", PageRange(1, 200)}));

TEST_F(GatherRunTest, ListPageModeResolvesLinksAndKeepsTheirOrder) {
    // In list-page mode, start and end are the markers around each link on the index page, and the
    // url is that index page.
    TaskSpec taskDef = TestApp::ListTask(site.Base(), "[url]", "[/url]");
    taskDef.url = site.Base() + "/links/index.htm";
    const std::string id = app.AddTask(taskDef);
    TeamHarness harness(app);
    harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    // The links keep the index page's order. A relative link is resolved against the index page's
    // folder, so sub/list_3.htm becomes /links/sub/list_3.htm.
    const std::vector<std::string> expected = {site.Base() + "/list_2.htm",
                                               site.Base() + "/list_1.htm",
                                               site.Base() + "/links/sub/list_3.htm"};
    EXPECT_EQ(Column(app.Rows(id, "select url from urls order by rowid"), 0), expected);
    // Only pages 1 and 2 add titles to the data table.
    EXPECT_EQ(StoredTitles(id), SiteTitles({1, 2}, RecordsPerPage));
}

TEST_F(GatherRunTest, PageRuleFetchesDetailPagesForItsChildRules) {
    TaskSpec taskDef = TestApp::ListTask(site.Base(), "1", "2");
    // The link rule (second field 1) gives each record a detail page. The two rules with a
    // trailing 2 take their values from that page, not from the list page.
    taskDef.rules = {{"标题", 0, "<b>", "</b>"},
                     {"链接", 1, "<a href=\"", "\""},
                     {"详情", 0, "<h1>", "</h1>", 2},
                     {"正文", 0, "<p>", "</p>", 2}};
    const std::string id = app.AddTask(taskDef);
    TeamHarness harness(app);
    harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    // Ordered by the title column, so row 0 is record 1 of page 1.
    const auto rows = app.Rows(id, "select * from data order by 2");
    ASSERT_EQ(rows.size(), 2u * RecordsPerPage);
    EXPECT_EQ(rows[0][1], "T1-1");
    EXPECT_EQ(rows[0][2], "Detail 1_1");
    EXPECT_EQ(rows[0][3], "Body of 1_1");
    EXPECT_EQ(rows[0].size(), 5u); // ID, three values, the time
    // Each detail page is fetched once, even with several child rules reading from it.
    EXPECT_EQ(site.Hits("/d/2_5.htm"), 1);
}

TEST_F(GatherRunTest, Utf8TaskStoresTheTextsConverted) {
    TaskSpec taskDef = TestApp::ListTask(site.Base(), "1", "1");
    // charset 1 marks the task as UTF-8. Its list pages are served under /u/, and their text must
    // come out converted, with the Chinese prefix intact.
    taskDef.url = site.Base() + "/u/list_*.htm";
    taskDef.charset = 1;
    const std::string id = app.AddTask(taskDef);
    TeamHarness harness(app);
    harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    const auto titles = StoredTitles(id);
    ASSERT_EQ(titles.size(), static_cast<std::size_t>(RecordsPerPage));
    EXPECT_EQ(titles.front(), "标题T1-1");
}

TEST_F(GatherRunTest, FullOnlyKeepsIncompleteRecordsOutButCountsThem) {
    TaskSpec taskDef;
    taskDef.url = site.Base() + "/full.htm";
    // Start and end of "0" gather the single page the url names.
    taskDef.start = "0";
    taskDef.end = "0";
    // With full set, only records that have a value for every rule are kept.
    taskDef.full = true;
    taskDef.rules = {{"名", 0, "<b>", "</b>"}, {"值", 0, "<i>", "</i>"}};
    const std::string id = app.AddTask(taskDef);
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(Column(app.Rows(id, "select * from data order by 1"), 1),
              (std::vector<std::string>{"A", "C"}));
    // The urls row still counts all three records visited, including the dropped one.
    EXPECT_EQ(app.Rows(id, "select vCount from urls")[0][0], "3");
    // The page's records commit together: one record-count line carries the count of kept ones.
    const std::vector<std::string> counts = harness.LinesWithCode(5);
    ASSERT_EQ(counts.size(), 1u);
    // Field 3 of a '|'-separated line holds its value. Here that is 2, the kept records of the
    // page.
    EXPECT_EQ(SplitText(counts[0], "|").at(3), "2");
    EXPECT_EQ(info.Progress, "100.00");
    EXPECT_EQ(info.Status, TaskStatus::Finished);
}

TEST_F(GatherRunTest, ThirdTaskWaitsUnderALimitOfTwoAndStartsWhenAPlaceFrees) {
    // Slow enough that the first task is still seeding when it is paused, however loaded the
    // machine.
    site.SetDelayMs(150);
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(app.AddTask(TestApp::ListTask(site.Base(), "1", "4")));
    }
    TeamHarness harness(app, 2, 2);
    for (const auto& id : ids) {
        harness.Add(id);
        harness.team.Start(id);
    }
    // These statuses are checked right after Start with no waiting. The third Start must leave its
    // task Waiting because two are already running.
    EXPECT_EQ(harness.Task(ids[0]).Info().Status, TaskStatus::Running);
    EXPECT_EQ(harness.Task(ids[1]).Info().Status, TaskStatus::Running);
    EXPECT_EQ(harness.Task(ids[2]).Info().Status, TaskStatus::Waiting);
    EXPECT_EQ(harness.team.RunningCount(), 2);
    // The pause frees a place, and the team starts the waiting task within the same call. That is
    // why the third task is Running and the count is still 2 on the next lines.
    harness.team.Pause(ids[0]);
    EXPECT_EQ(harness.Task(ids[0]).Info().Status, TaskStatus::Stopped);
    EXPECT_EQ(harness.Task(ids[2]).Info().Status, TaskStatus::Running);
    EXPECT_EQ(harness.team.RunningCount(), 2);
    ASSERT_TRUE(harness.WaitSettled({ids[1], ids[2]}));
    // The paused task is resumed only after the other two have settled, and then runs alone to its
    // end.
    harness.team.Start(ids[0]);
    ASSERT_TRUE(harness.WaitSettled(ids));
    for (const auto& id : ids) {
        EXPECT_EQ(harness.Task(id).Info().Status, TaskStatus::Finished) << id;
        // Each task has its own result database, so each must hold all titles of pages 1..4.
        EXPECT_EQ(StoredTitles(id), SiteTitles({1, 2, 3, 4}, RecordsPerPage));
    }
    EXPECT_EQ(harness.team.RunningCount(), 0);
}

TEST_F(GatherRunTest, PauseHoldsTheWorkersAndResumeRunsThemWithThreeNewOnes) {
    site.SetDelayMs(30);
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "12"));
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    // Every page is fetched by its worker too, so the gathering takes the site's time.
    harness.Task(id).KeptTexts().SetBounds(0, 0);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitFor([&] { return info.RecordCount.load() >= 3; }));
    harness.team.Pause(id);
    EXPECT_EQ(info.Status, TaskStatus::Stopped);
    EXPECT_EQ(harness.LogMessages(id).back(), "暂停任务！");
    EXPECT_EQ(harness.team.RunningCount(), 0);
    const int heldAt = info.RecordCount.load();
    // The line count at the pause is used to show that the held workers post nothing while paused.
    const std::size_t linesAtPause = harness.lines.size();
    // The three workers of the first start stay in the task, held at their gates, not destroyed.
    ASSERT_EQ(harness.Task(id).Workers().size(), 3u);
    for (const auto& [workerId, worker] : harness.Task(id).Workers()) {
        EXPECT_TRUE(worker->Gate().Quiet());
    }
    // Held workers neither store nor post while the task is paused.
    harness.HandleLinesFor(std::chrono::milliseconds(200));
    // The record count and the number of lines must not change over 200 ms of line handling.
    EXPECT_EQ(info.RecordCount.load(), heldAt);
    EXPECT_EQ(harness.lines.size(), linesAtPause);

    harness.team.Start(id);
    // Resuming adds three new workers to the three held ones, giving six. The code-7 lines count
    // since the harness began: three from the first start plus three from the resume.
    EXPECT_EQ(harness.Task(id).Workers().size(), 6u);
    EXPECT_EQ(harness.LinesWithCode(7).size(), 6u);
    // The resume begins the task log again, so its first entry is the run's opening line.
    EXPECT_EQ(harness.LogMessages(id).front(), "执行任务：" + info.Name);
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(info.Status, TaskStatus::Finished);
    EXPECT_EQ(StoredTitles(id),
              SiteTitles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, RecordsPerPage));
}

// Bytes in the write-ahead log of the task's result database; 0 when there is none. An empty
// log leaves the task's close on the owning thread nothing to copy back.
std::uintmax_t LogBytes(const TestApp& app, const std::string& id) {
    // The error_code overload of file_size reports a missing or unreadable file without throwing.
    // Either case counts as an empty log.
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(ResultDatabase::FilePath(app.AppPath(), id) + "-wal", error);
    return error ? 0 : size;
}

TEST_F(GatherRunTest, TheLastWorkerToEndLeavesTheLogEmptyForTheClose) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "9"));
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    std::vector<std::uintmax_t> logAtEnds;
    // Replaces the channel handler so the log size can be taken before the harness handles each
    // line.
    harness.channel.SetHandler([&](const std::string& line) {
        harness.lines.push_back(line);
        // A "|8|" line is taken as a worker's end. The size is read before the handler passes the
        // line on, so it is the size at that worker's end.
        if (line.find("|8|") != std::string::npos) { // before the team stops the task
            logAtEnds.push_back(LogBytes(app, id));
        }
        harness.handler.Handle(line);
    });
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    // There is one size per worker. Only the last worker's end must see no bytes left in the log.
    ASSERT_EQ(logAtEnds.size(), 3u);
    EXPECT_EQ(logAtEnds.back(), 0u);
    EXPECT_EQ(info.Status, TaskStatus::Finished);
    EXPECT_EQ(StoredTitles(id), SiteTitles({1, 2, 3, 4, 5, 6, 7, 8, 9}, RecordsPerPage));
}

TEST_F(GatherRunTest, WorkersHeldAtTheirGatesLeaveTheLogEmptyForTheClose) {
    site.SetDelayMs(30);
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "12"));
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitFor([&] { return info.RecordCount.load() >= 3; }));
    // What a pause does before it closes the database.
    const auto& workers = harness.Task(id).Workers();
    // Holds every worker at its gate by hand, then waits until all gates are quiet.
    for (const auto& [workerId, worker] : workers) {
        worker->Gate().Hold();
    }
    ASSERT_TRUE(harness.WaitFor([&] {
        return std::all_of(workers.begin(), workers.end(),
                           [](const auto& item) { return item.second->Gate().Quiet(); });
    }));
    // With all workers quiet, the write-ahead log is empty. Every record the task counted is
    // already in the database file.
    EXPECT_EQ(LogBytes(app, id), 0u);
    EXPECT_EQ(ResultDatabase::CountTaskRecords(app.AppPath(), id), info.RecordCount.load());

    for (const auto& [workerId, worker] : workers) {
        // Releasing the gates lets the same workers go on and finish the run.
        worker->Gate().Release();
    }
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(info.Status, TaskStatus::Finished);
    EXPECT_EQ(StoredTitles(id),
              SiteTitles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, RecordsPerPage));
}

// Workers fall silent once a stop is under way, also those waiting for a line to be handled:
// the figures the task shows after each stop are still those of what was stored.
TEST_F(GatherRunTest, EachStopShowsTheFiguresOfWhatWasStored) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "60"));
    // Sixty pages and five stops: each stop should land mid-run, and the loop ends early once the
    // task finishes.
    TeamHarness harness(app, 5, 8);
    TTaskInfo& info = harness.Add(id);
    for (int stop = 0; stop < 5 && info.Status != TaskStatus::Finished; ++stop) {
        const std::int32_t before = info.RecordCount.load();
        harness.team.Start(id);
        ASSERT_TRUE(harness.WaitFor([&] {
            // Waits for more than eight new records since this start, or for the task to stop
            // running on its own.
            return info.RecordCount.load() > before + 8 || info.Status != TaskStatus::Running;
        }));
        harness.team.Stop(id);
        // These hold every record-count and progress line since the harness began. The last of
        // each is the figure shown after this stop.
        const std::vector<std::string> counts = harness.LinesWithCode(5);
        const std::vector<std::string> progress = harness.LinesWithCode(4);
        ASSERT_FALSE(counts.empty());
        ASSERT_FALSE(progress.empty());
        // The last count shown must equal the records actually stored in the database.
        EXPECT_EQ(SplitText(counts.back(), "|")[3],
                  std::to_string(ResultDatabase::CountTaskRecords(app.AppPath(), id)));
        // "100.00" only with the end that finishes the task.
        EXPECT_EQ(SplitText(progress.back(), "|")[3],
                  info.Status == TaskStatus::Finished
                      ? std::string("100.00")
                      : ProgressText(info.VisitedTotal.load(), info.ExpectedTotal.load()));
        // The task's own progress field must match the last line it posted.
        EXPECT_EQ(info.Progress, SplitText(progress.back(), "|")[3]);
    }
}

TEST_F(GatherRunTest, RestartMakesANewDatabaseAndGathersAgain) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "3"));
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    // Resets the task for a restart. The next Start makes a fresh result database instead of
    // reusing the finished one.
    info.ResetForRestart();
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(StoredTitles(id), SiteTitles({1, 2, 3}, RecordsPerPage));
    // Three url rows, not six, show that the old page list was not carried into the new database.
    EXPECT_EQ(app.Rows(id, "select url from urls order by rowid").size(), 3u);
    EXPECT_EQ(info.Status, TaskStatus::Finished);
}

// The seeding's counters each finish the page they hold and take no other: the pages waiting
// ahead of them are not fetched once the pause has come.
TEST_F(GatherRunTest, APauseWhileSeedingFetchesOnlyThePagesBeingCounted) {
    site.SetDelayMs(30);
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "300"));
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    harness.team.Start(id);
    // Six hits means the seeding is well under way when the pause comes. With 300 pages, the
    // seeding cannot finish on its own in the meantime.
    ASSERT_TRUE(harness.WaitFor([&] { return site.TotalHits() >= 6; }));
    const int hitsAtPause = site.TotalHits();
    harness.team.Pause(id);
    // A page in hand for each of the three counters, and one more each may have taken since.
    EXPECT_LE(site.TotalHits(), hitsAtPause + 6);
    EXPECT_EQ(info.Status, TaskStatus::Stopped);
}

TEST_F(GatherRunTest, RestartOfAPausedTaskVisitsNoPageOfTheOldRunTwice) {
    site.SetDelayMs(30);
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "8"));
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitFor([&] { return info.RecordCount.load() >= 2; }));
    harness.team.Pause(id);
    // The restart comes straight after a pause, while the old run's pages are part done.
    info.ResetForRestart();
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(StoredTitles(id), SiteTitles({1, 2, 3, 4, 5, 6, 7, 8}, RecordsPerPage));
    // The record count equals exactly the site's records. A record of the old run counted again
    // would push it above 8 * RecordsPerPage.
    EXPECT_EQ(info.RecordCount.load(), 8 * RecordsPerPage);
    EXPECT_EQ(info.Status, TaskStatus::Finished);
}

TEST_F(GatherRunTest, ReusedDatabaseSkipsFinishedPagesAndRecordsAlreadyFound) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "3"));
    {
        // A first run in its own scope fills the database, and its harness is gone before the
        // second one is made.
        TeamHarness harness(app);
        harness.Add(id);
        harness.team.Start(id);
        ASSERT_TRUE(harness.WaitSettled({id}));
    }
    // As if the run had stopped with page 2 half visited and page 3 not at all.
    const std::string page2 = site.Base() + "/list_2.htm";
    const std::string page3 = site.Base() + "/list_3.htm";
    {
        // Rows is only used here to run the update and delete statements, and its result is
        // ignored.
        auto rows = app.Rows(id, "update urls set vCount = 2 where url = '" + page2 + "'");
        rows = app.Rows(id, "update urls set vCount = 0 where url = '" + page3 + "'");
        // Drops three of page 2's records, leaving two to match vCount 2, and every record of page
        // 3.
        rows = app.Rows(id, "delete from data where 标题1 in ('T2-3','T2-4','T2-5') or 标题1 "
                            "like 'T3-%'");
    }
    const int page1Hits = site.Hits("/list_1.htm");
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    // Adding the task reads the reused database. Page 1's 5 records plus page 2's 2 give the 7,
    // out of 3 pages of 5 each.
    EXPECT_EQ(info.Progress, "46.66"); // 7 of 15, cut to two decimals
    EXPECT_EQ(info.RecordCount.load(), 7);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    // Page 1 was finished, so the second run does not fetch it again.
    EXPECT_EQ(site.Hits("/list_1.htm"), page1Hits);
    EXPECT_EQ(StoredTitles(id), SiteTitles({1, 2, 3}, RecordsPerPage));
    EXPECT_EQ(info.RecordCount.load(), 15);
    EXPECT_EQ(info.Status, TaskStatus::Finished);
}

TEST_F(GatherRunTest, MissingTemplateStopsTheTaskWithCodeTen) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "3"));
    // Removing the template makes creating the result database fail at Start.
    std::filesystem::remove(app.Dir() / "data" / "empty_db.mdb");
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    harness.team.Start(id);
    // Checked right after Start without waiting: the failure is posted within Start itself. Its
    // line is exactly the task id, 0 and code 10 with an empty value.
    EXPECT_EQ(harness.LinesWithCode(10), std::vector<std::string>{id + "|0|10|"});
    EXPECT_EQ(harness.failures, std::vector<std::string>{id});
    EXPECT_EQ(info.Status, TaskStatus::Stopped);
    const std::vector<std::string> log = harness.LogMessages(id);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.at(log.size() - 2), "任务终止！");
    EXPECT_EQ(log.back(), "结束原因：无法建立结果数据库：模板文件 " + app.AppPath() +
                              "data/empty_db.mdb 不存在，请重新安装本程序");
    // EndReason is the last log line without its "结束原因：" prefix.
    EXPECT_EQ(info.EndReason, log.back().substr(std::string("结束原因：").size()));
    EXPECT_EQ(harness.team.RunningCount(), 0);
    // The site is never contacted, since the run stops before seeding.
    EXPECT_EQ(site.TotalHits(), 0);
}

TEST_F(GatherRunTest, FirstRunWritesTheTaskLogInItsExactOrder) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    // Before any run, the task log holds the task's name, description and time.
    TeamHarness harness(app, 5, 1);
    TTaskInfo& info = harness.Add(id);
    EXPECT_EQ(harness.LogMessages(id),
              (std::vector<std::string>{"测试任务", "描述", "2024/1/2 3:04:05"}));
    std::vector<std::vector<std::string>> workerLogs;
    // At each "|8|" line, takes a snapshot of every worker's log messages, kept without their
    // times.
    harness.channel.SetHandler([&](const std::string& line) {
        harness.lines.push_back(line);
        if (line.find("|8|") != std::string::npos) {
            for (const auto& [workerId, worker] : harness.Task(id).Workers()) {
                std::vector<std::string> messages;
                for (const auto& entry : worker->LogLines().Entries()) {
                    messages.push_back(entry.second);
                }
                workerLogs.push_back(messages);
            }
        }
        harness.handler.Handle(line);
    });
    harness.team.Start(id);
    // Right after Start, the initialising line is still open. The settled log below shows "完成！"
    // added to that same entry, not as a new line.
    EXPECT_EQ(harness.LogMessages(id),
              (std::vector<std::string>{"执行任务：测试任务", "正在初始化任务 .. "}));
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(harness.LogMessages(id),
              (std::vector<std::string>{"执行任务：测试任务", "正在初始化任务 .. 完成！",
                                        "正在启动线程 .. 成功！", "正在执行搜集任务 ..",
                                        "沿用计数时获取的网页：2 个，重新获取的网页：0 个",
                                        "任务完成！"}));
    // With a single worker, exactly one end line is seen and one snapshot taken.
    ASSERT_EQ(workerLogs.size(), 1u);
    std::vector<std::string> expected = {"创建线程 .. 完成！", "启动线程 .. 成功！"};
    for (int page = 1; page <= 2; ++page) {
        expected.push_back("正在访问链接：" + site.Base() + "/list_" + std::to_string(page) +
                           ".htm");
        for (int j = 1; j <= RecordsPerPage; ++j) {
            expected.push_back("找到记录：" + RecordTitle(page, j));
        }
    }
    EXPECT_EQ(workerLogs[0], expected);
    // The task's own lines: log restarted, appended, then the status; after seeding the log
    // goes on (its entries keep their times), the worker is announced before it starts, and the
    // end gives the progress the page list says before the status.
    std::vector<std::string> taskLines;
    for (const std::string& line : harness.lines) {
        // Keeps the task's own lines and the worker-created lines. It drops the id and the field
        // after it, so "id|0|3|0" becomes "3|0".
        if (line.starts_with(id + "|0|") || line.find("|7|") != std::string::npos) {
            taskLines.push_back(line.substr(line.find('|', id.size() + 1) + 1));
        }
    }
    const std::vector<std::string> expectedLines = {"0|", "1|",       "3|0", "9|Finished.", "2|",
                                                    "1|", "7|",       "2|",  "1|",          "3|0",
                                                    "1|", "4|100.00", "1|",  "3|2"};
    EXPECT_EQ(taskLines, expectedLines);
    EXPECT_EQ(info.Status, TaskStatus::Finished);
}

} // namespace
} // namespace tarvik::test
