// Update runs through the task team against a site that gains items between runs: only new
// records are stored, every list page is fetched again and no detail page twice, with and
// without a key field (also one cut by selector), also when the program was closed between the
// runs; an update cut short goes on as an update when the task starts again, unless it is
// restarted.
#include "GrowingSite.h"
#include "TeamHarness.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik::test {
namespace {

constexpr int PerPage = 4;
constexpr int Pages = 5;
constexpr int FirstItems = 10;
constexpr int NewItems = 5;

struct UpdateCase {
    const char* name;
    bool key;               // the title is the key field
    bool detail;            // every item has a detail page reached through a page rule
    bool selectors = false; // the rules cut by selector, each item (li) a record
    bool full = false;      // only complete records are stored
};

class UpdateRunTest : public ::testing::TestWithParam<UpdateCase> {
protected:
    TaskSpec NewsTask() const {
        TaskSpec taskDef;
        taskDef.url = site.Base() + "/list_*.htm";
        taskDef.start = "1";
        taskDef.end = std::to_string(Pages);
        taskDef.full = GetParam().full;
        const int titleType = GetParam().key ? 3 : 0;
        if (GetParam().selectors) {
            taskDef.recordSelType = 1;
            taskDef.recordSelector = "li";
            taskDef.rules = {{"标题", titleType, "", "", 0, false, 1, "b::text"}};
            if (GetParam().detail) {
                taskDef.rules.push_back({"链接", 1, "", "", 0, false, 1, "a::attr(href)"});
                taskDef.rules.push_back({"正文", 0, "", "", 2, false, 2, "//p/text()"});
            }
            return taskDef;
        }
        taskDef.rules = {{"标题", titleType, "<b>", "</b>"}};
        if (GetParam().detail) {
            taskDef.rules.push_back({"链接", 1, "<a href=\"", "\""});
            taskDef.rules.push_back({"正文", 0, "<p>", "</p>", 2});
        }
        return taskDef;
    }
    std::vector<int> ListHits() const {
        std::vector<int> hits;
        for (int page = 1; page <= Pages; ++page) {
            hits.push_back(site.Hits("/list_" + std::to_string(page) + ".htm"));
        }
        return hits;
    }
    // Runs an update in a team of its own, as a program started anew would.
    std::vector<std::string> Update(const std::string& id) {
        TeamHarness harness(app);
        TTaskInfo& info = harness.Add(id);
        info.PrepareUpdate();
        harness.team.Start(id);
        EXPECT_TRUE(harness.WaitSettled({id}));
        EXPECT_EQ(info.Status, TaskStatus::Finished);
        return harness.LogMessages(id);
    }

    GrowingSite site{PerPage, FirstItems};
    TestApp app;
};

TEST_P(UpdateRunTest, StoresExactlyTheNewRecordsAndFetchesNoDetailPageTwice) {
    const std::string id = app.AddTask(NewsTask());
    {
        TeamHarness harness(app);
        harness.Add(id);
        harness.team.Start(id);
        ASSERT_TRUE(harness.WaitSettled({id}));
    }
    ASSERT_EQ(app.SortedTitles(id), site.Titles());
    const std::vector<int> firstHits = ListHits();
    ASSERT_GT(firstHits.front(), 0);

    site.Grow(NewItems);
    std::vector<std::string> log = Update(id);
    EXPECT_EQ(log.back(), "新增记录：5 条，跳过重复：10 条。");
    EXPECT_EQ(app.SortedTitles(id), site.Titles()); // each item once, the old ones kept
    std::vector<int> twice;
    for (const int hits : firstHits) {
        twice.push_back(2 * hits);
    }
    EXPECT_EQ(ListHits(), twice); // every list page again, as a first run fetches it
    if (GetParam().detail) {
        EXPECT_EQ(site.DetailHits(), FirstItems + NewItems);
        EXPECT_EQ(site.MostDetailHits(), 1);
        const auto bodies = app.Rows(id, "select * from data where 正文2 = 'Body 15'");
        EXPECT_EQ(bodies.size(), 1u); // a new item's detail page was gathered
    }
    EXPECT_FALSE(app.Rows(id, "select name from sqlite_master where name like 'known_%'").empty());

    log = Update(id); // nothing new: every record is a duplicate
    EXPECT_EQ(log.back(), "新增记录：0 条，跳过重复：15 条。");
    EXPECT_EQ(app.SortedTitles(id), site.Titles());
    EXPECT_EQ(site.MostDetailHits(), GetParam().detail ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    KeyAndDetail, UpdateRunTest,
    ::testing::Values(UpdateCase{"KeyWithDetail", true, true},
                      UpdateCase{"AllValuesWithDetail", false, true},
                      UpdateCase{"KeyOnly", true, false}, UpdateCase{"AllValuesOnly", false, false},
                      UpdateCase{"SelectorKeyWithDetail", true, true, true},
                      UpdateCase{"SelectorKeyOnly", true, false, true},
                      // a known detail page is not fetched: its record is
                      // incomplete, and still counted as skipped
                      UpdateCase{"CompleteOnlyWithDetail", false, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnfinishedUpdateTest, GoesOnAsAnUpdateUnlessTheTaskIsRestarted) {
    GrowingSite site(PerPage, FirstItems);
    TestApp app;
    TaskSpec taskDef;
    taskDef.url = site.Base() + "/list_*.htm";
    taskDef.start = "1";
    taskDef.end = std::to_string(Pages);
    taskDef.rules = {{"标题", 3, "<b>", "</b>"}};
    const std::string id = app.AddTask(taskDef);
    const auto run = [&](bool restart) {
        TeamHarness harness(app);
        TTaskInfo& info = harness.Add(id);
        if (restart) {
            info.ResetForRestart();
        }
        harness.team.Start(id);
        EXPECT_TRUE(harness.WaitSettled({id}));
        return harness.LogMessages(id).back();
    };
    const auto titles = [&] {
        std::vector<std::string> stored;
        for (const auto& row : app.Rows(id, "select * from data")) {
            stored.push_back(row.at(1));
        }
        std::sort(stored.begin(), stored.end());
        return stored;
    };
    EXPECT_EQ(run(false), "任务完成！");
    const char* const cutShort = "insert into updating (started) values ('2026-12-13 06:00')";
    app.Rows(id, cutShort); // an update the program did not see to its end
    site.Grow(NewItems);
    EXPECT_EQ(run(false), "新增记录：5 条，跳过重复：10 条。");
    EXPECT_EQ(titles(), site.Titles());
    EXPECT_EQ(run(false), "任务完成！"); // the update ended: an ordinary start again

    app.Rows(id, cutShort);
    EXPECT_EQ(run(true), "任务完成！"); // gathered anew into a new database
    EXPECT_EQ(titles(), site.Titles());
    EXPECT_EQ(app.Rows(id, "select * from updating").size(), 0u);
}

} // namespace
} // namespace tarvik::test
