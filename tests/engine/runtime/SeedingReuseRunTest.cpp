// Whole runs in which the workers cut the texts the seeding counted on: each page of a range or
// list-page task requested once (with the texts in memory or in the file), twice when none could
// be kept or the count's fetch failed, once across a pause; and the seeding counting on the
// converted text, so that a Chinese marker counts what the workers find under every charset.
#include "AppSettings.h"
#include "RecordPages.h"
#include "TGatherTask.h"
#include "TeamHarness.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace tarvik::test {
namespace {

constexpr int PerPage = 4;

std::string SourcesLine(int served, int fetched) {
    return "沿用计数时获取的网页：" + std::to_string(served) + " 个，重新获取的网页：" +
           std::to_string(fetched) + " 个";
}

// "标题：T<n>-<j>。" records, in UTF-8 (its charset told by a meta tag only) and in GBK (told by
// the Content-Type header), before the record site.
std::vector<LoopbackPage> SitePages() {
    std::vector<LoopbackPage> pages = {
        {R"(/cn/utf8_(\d+)\.htm)",
         [](const std::vector<std::string>& match) {
             std::string body = "<html><head><meta charset=\"utf-8\"></head><body>\r\n";
             for (int j = 1; j <= PerPage; ++j) {
                 body += "<li>标题：T" + match[1] + "-" + std::to_string(j) + "。</li>\r\n";
             }
             return LoopbackReply{body + "</body></html>\r\n"};
         }},
        {R"(/cn/gbk_(\d+)\.htm)",
         [](const std::vector<std::string>& match) {
             std::string body = "<html><body>\r\n";
             for (int j = 1; j <= PerPage; ++j) {
                 // 标题： ... 。 in GBK
                 body += "<li>\xB1\xEA\xCC\xE2\xA3\xBAT" + match[1] + "-" + std::to_string(j) +
                         "\xA1\xA3</li>\r\n";
             }
             return LoopbackReply{body + "</body></html>\r\n", "text/html; charset=gbk"};
         }},
    };
    for (LoopbackPage& page : RecordPages(PerPage)) {
        page.slow = page.path.starts_with("/d/"); // the linked pages, which are never kept
        pages.push_back(std::move(page));
    }
    return pages;
}

class SeedingReuseRunTest : public ::testing::Test {
protected:
    // Runs the task to its end in a harness of its own.
    void RunToEnd(const std::string& id, const std::function<void(TeamHarness&)>& before = {}) {
        TeamHarness harness(app);
        harness.Add(id);
        if (before) {
            before(harness);
        }
        harness.team.Start(id);
        ASSERT_TRUE(harness.WaitSettled({id}));
        log = harness.LogMessages(id);
        progress = harness.Task(id).Info().Progress;
    }
    bool Logged(const std::string& message) const {
        return std::find(log.begin(), log.end(), message) != log.end();
    }
    std::vector<std::string> Titles(int pages) const {
        std::vector<std::string> titles;
        for (int page = 1; page <= pages; ++page) {
            for (int j = 1; j <= PerPage; ++j) {
                titles.push_back(RecordTitle(page, j));
            }
        }
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    LoopbackSite site{SitePages()};
    TestApp app;
    std::vector<std::string> log;
    std::string progress;
};

struct ReuseCase {
    const char* name;
    bool listPage;      // else a range task over /list_1.htm../list_6.htm
    std::size_t memory; // the kept texts' bounds
    std::uint64_t file;
    int requestsPerPage; // of every page of the list
};

class SeedingReuseCaseTest : public SeedingReuseRunTest,
                             public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(SeedingReuseCaseTest, EveryPageIsRequestedAsOftenAsItsTextWasNotKept) {
    const ReuseCase& param = GetParam();
    TaskSpec task = TestApp::ListTask(site.Base(), "1", "6");
    std::vector<std::string> paths = {"/list_1.htm", "/list_2.htm", "/list_3.htm",
                                      "/list_4.htm", "/list_5.htm", "/list_6.htm"};
    if (param.listPage) {
        task = TestApp::ListTask(site.Base(), "[url]", "[/url]");
        task.url = site.Base() + "/links/index.htm";
        paths = {"/list_2.htm", "/list_1.htm", "/links/sub/list_3.htm"}; // the last is 404
    }
    const std::string id = app.AddTask(task);
    RunToEnd(id, [&](TeamHarness& harness) {
        harness.Task(id).KeptTexts().SetBounds(param.memory, param.file);
    });
    for (const std::string& path : paths) {
        EXPECT_EQ(site.Hits(path), param.requestsPerPage) << path;
    }
    if (param.listPage) {
        EXPECT_EQ(site.Hits("/links/index.htm"), 1);
    }
    const int pages = static_cast<int>(paths.size());
    const bool kept = param.requestsPerPage == 1;
    EXPECT_TRUE(Logged(SourcesLine(kept ? pages : 0, kept ? 0 : pages)));
    EXPECT_EQ(app.SortedTitles(id), Titles(param.listPage ? 2 : 6));
    for (const auto& row : app.Rows(id, "select aCount, vCount from urls")) {
        EXPECT_EQ(row[0], row[1]);
    }
    EXPECT_EQ(log.back(), "任务完成！");
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, SeedingReuseCaseTest,
    ::testing::Values(
        ReuseCase{"RangeInMemory", false, KeptPages::DefaultMemoryBytes,
                  KeptPages::DefaultFileBytes, 1},
        ReuseCase{"ListPageInMemory", true, KeptPages::DefaultMemoryBytes,
                  KeptPages::DefaultFileBytes, 1},
        ReuseCase{"RangeInTheFile", false, 0, KeptPages::DefaultFileBytes, 1},
        ReuseCase{"ListPageInTheFile", true, 0, KeptPages::DefaultFileBytes, 1},
        // past both bounds a text is dropped and the worker fetches its page as before
        ReuseCase{"RangeNothingKept", false, 0, 0, 2},
        ReuseCase{"ListPageNothingKept", true, 0, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeedingReuseRunTest, APageWhoseCountFailedIsFetchedByItsWorker) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "3"));
    site.SetFaults("/list_2.htm", {503}); // the count's only try
    RunToEnd(id, [](TeamHarness& harness) {
        FetchSettings noRetry = harness.settings.SiteSettings();
        noRetry.retryCount = 0;
        harness.settings.SetSiteSettings(noRetry);
    });
    EXPECT_EQ(site.Hits("/list_1.htm"), 1);
    EXPECT_EQ(site.Hits("/list_2.htm"), 2);
    EXPECT_EQ(site.Hits("/list_3.htm"), 1);
    EXPECT_EQ(app.SortedTitles(id), Titles(3));
    EXPECT_TRUE(Logged(SourcesLine(2, 1)));
}

// The worker spends its time on the records' linked pages, which answer slowly.
TEST_F(SeedingReuseRunTest, TheTextsStayForTheWorkersOfAResumedPause) {
    site.SetDelayMs(20);
    constexpr int Pages = 12;
    TaskSpec task = TestApp::ListTask(site.Base(), "1", std::to_string(Pages));
    task.rules = {
        {"标题", 0, "<b>", "</b>"}, {"链接", 1, "<a href=\"", "\""}, {"正文", 0, "<p>", "</p>", 2}};
    const std::string id = app.AddTask(task);
    TeamHarness harness(app, 5, 1);
    TTaskInfo& info = harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitFor([&] { return info.RecordCount.load() >= PerPage; }));
    harness.team.Pause(id);
    EXPECT_LT(info.RecordCount.load(), Pages * PerPage);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    for (int page = 1; page <= Pages; ++page) {
        EXPECT_EQ(site.Hits("/list_" + std::to_string(page) + ".htm"), 1) << page;
    }
    EXPECT_EQ(app.SortedTitles(id), Titles(Pages));
    EXPECT_EQ(harness.LogMessages(id).back(), "任务完成！");
}

struct CharsetCase {
    const char* name;
    int charset;
    const char* pattern;
};

class SeedingCharsetTest : public SeedingReuseRunTest,
                           public ::testing::WithParamInterface<CharsetCase> {};

// The count is made on the text the workers cut: the page converted from its charset.
TEST_P(SeedingCharsetTest, AChineseMarkerCountsWhatTheWorkersFind) {
    const CharsetCase& param = GetParam();
    TaskSpec task = TestApp::ListTask(site.Base(), "1", "3");
    task.url = site.Base() + param.pattern;
    task.charset = param.charset;
    task.rules = {{"标题", 0, "标题：", "。"}};
    const std::string id = app.AddTask(task);
    RunToEnd(id);
    const auto rows = app.Rows(id, "select aCount, vCount from urls");
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_EQ(row[0], std::to_string(PerPage));
        EXPECT_EQ(row[1], std::to_string(PerPage));
    }
    EXPECT_EQ(progress, "100.00");
    EXPECT_EQ(log.back(), "任务完成！");
    EXPECT_EQ(app.SortedTitles(id), Titles(3));
    // Run again as after a new start of the program: the finished database is kept as it is.
    RunToEnd(id);
    EXPECT_EQ(log.back(), "任务完成！");
    EXPECT_FALSE(std::filesystem::exists(app.Dir() / "data" / ("Task_" + id + ".kept1.mdb")));
    EXPECT_EQ(app.SortedTitles(id), Titles(3));
}

INSTANTIATE_TEST_SUITE_P(Charsets, SeedingCharsetTest,
                         ::testing::Values(CharsetCase{"Utf8", 1, "/cn/utf8_*.htm"},
                                           CharsetCase{"DetectedUtf8", 2, "/cn/utf8_*.htm"},
                                           CharsetCase{"Ansi", 0, "/cn/gbk_*.htm"},
                                           CharsetCase{"DetectedGbk", 2, "/cn/gbk_*.htm"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvik::test
