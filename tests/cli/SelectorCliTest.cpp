// Rules cut by CSS selector and XPath through tarvik-cli as a real process: try with a record
// selector, a run in list-page mode whose page rule leads to detail pages, killed at random
// moments, that still ends with every record stored once with its detail and the progress at
// "100.00"; the export of its records; the failed-page ledger of a detail page and its retry.
#include "CliProcess.h"
#include "RecordPages.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace tarvik::test {
namespace {

constexpr int Pages = 8;
constexpr int PerPage = 12;

// The record site (its detail pages slow) with an index that links every list page, for a task
// in list-page mode: the links between `<a class="page" href="` and `"`.
std::vector<LoopbackPage> IndexedPages() {
    std::vector<LoopbackPage> pages = SlowDetailPages(PerPage);
    pages.insert(pages.begin(), {R"(/index\.htm)", [](const std::vector<std::string>&) {
                                     std::string body = "<html><body><div class=nav>";
                                     for (int page = 1; page <= Pages; ++page) {
                                         body += "<a class=\"page\" href=\"list_" +
                                                 std::to_string(page) + ".htm\">" +
                                                 std::to_string(page) + "</a> ";
                                     }
                                     return LoopbackReply{body + "</div></body></html>"};
                                 }});
    return pages;
}

// Every list page item is `<li><b>T<i>-<j></b><a href="d/<i>_<j>.htm">more</a></li>`, its detail
// page `<h1>Detail <i>_<j></h1><p>Body of <i>_<j></p>`.
TaskSpec SelectorTask(const std::string& base) {
    TaskSpec taskDef;
    taskDef.url = base + "/index.htm";
    taskDef.start = "<a class=\"page\" href=\"";
    taskDef.end = "\"";
    taskDef.recordSelType = 1;
    taskDef.recordSelector = "body > li";
    taskDef.rules = {{"标题", 0, "", "", 0, true, 1, "b::text"},
                     {"链接", 1, "", "", 0, false, 1, "a::attr(href)"},
                     {"正文", 0, "", "", 2, true, 2, "//p/text()"}};
    return taskDef;
}

class SelectorCliTest : public ::testing::Test {
protected:
    CliResult Cli(const std::vector<std::string>& args) {
        return CliProcess::Run(app.Dir().string(), args);
    }

    TestApp app;
};

TEST_F(SelectorCliTest, TryCutsOneRecordPerSelectedElement) {
    LoopbackSite site(IndexedPages());
    const std::string id = app.AddTask(SelectorTask(site.Base()));
    const CliResult tried = Cli({"try", id, site.Base() + "/list_3.htm"});
    EXPECT_EQ(tried.exitCode, 0) << tried.err;
    std::string expected;
    for (int j = 1; j <= PerPage; ++j) {
        const std::string detail = "3_" + std::to_string(j);
        expected +=
            "{\"标题1\":\"" + RecordTitle(3, j) + "\",\"正文2\":\"Body of " + detail + "\"}\n";
    }
    EXPECT_EQ(tried.out, expected);
}

TEST_F(SelectorCliTest, KilledAtRandomMomentsStoresEveryRecordOnceWithItsDetail) {
    LoopbackSite site(IndexedPages(), 8);
    const std::string id = app.AddTask(SelectorTask(site.Base()));
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> moment(150, 700);
    bool killedMidway = false; // a kill found some records stored and others not
    for (int kill = 0; kill < 8; ++kill) {
        CliProcess run(app.Dir().string(), {"run", id});
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        run.Signal(SIGKILL);
        run.Wait();
        const std::map<std::string, int> stored = app.StoredTitleCounts(id);
        for (const auto& [title, times] : stored) {
            ASSERT_EQ(times, 1) << title; // nothing is stored twice, also between the kills
        }
        killedMidway =
            killedMidway || (!stored.empty() && stored.size() < TitleCounts(Pages, PerPage).size());
    }
    EXPECT_TRUE(killedMidway);
    const CliResult last = Cli({"run", id});
    EXPECT_EQ(last.exitCode, 0) << last.err;
    EXPECT_NE(last.err.find("任务完成！"), std::string::npos) << last.err;
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages, PerPage));
    for (const auto& row : app.Rows(id, "select * from data")) {
        std::string detail = row.at(1).substr(1); // "T<i>-<j>" links to /d/<i>_<j>.htm
        std::replace(detail.begin(), detail.end(), '-', '_');
        EXPECT_EQ(row.at(2), "Body of " + detail);
    }
    // The seeding counted the selected elements: each page's count is what it gave.
    const auto urls = app.Rows(id, "select aCount, vCount from urls");
    ASSERT_EQ(urls.size(), static_cast<std::size_t>(Pages));
    for (const auto& row : urls) {
        EXPECT_EQ(row[0], std::to_string(PerPage));
        EXPECT_EQ(row[1], row[0]);
    }
    EXPECT_NE(Cli({"list"}).out.find("\t100.00\t"), std::string::npos);

    const std::string csv = (app.Dir() / "out.csv").string();
    const CliResult exported = Cli({"export", id, "--output", csv});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    std::ifstream file(csv);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), Pages * PerPage + 1);
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBFID,标题1,正文2,搜集时间3\r\n"))
        << text.substr(0, 200);
    EXPECT_NE(text.find(",T5-7,Body of 5_7,"), std::string::npos) << text.substr(0, 200);
}

// A detail page that fails is in the ledger with its record's place on its list page; the
// retry finds the record again through the record selector and fills its detail.
TEST_F(SelectorCliTest, AFailedDetailPageIsRetriedThroughTheRecordSelector) {
    LoopbackSite site(IndexedPages());
    std::ofstream(app.Dir() / "data" / "option.ini") << "[Options]\nRetry_Count=0\n";
    site.SetFaults("/d/2_7.htm", {503});
    const std::string id = app.AddTask(SelectorTask(site.Base()));
    ASSERT_EQ(Cli({"run", id}).exitCode, 0);
    EXPECT_EQ(Cli({"failed", id}).out.find(site.Base() + "/d/2_7.htm\t1\t"), 0u)
        << Cli({"failed", id}).out;
    EXPECT_EQ(app.Rows(id, "select 正文2 from data where 标题1 = 'T2-7'").at(0).at(0), "");

    const CliResult retried = Cli({"run", id, "--retry-failed"});
    EXPECT_EQ(retried.exitCode, 0) << retried.err;
    EXPECT_EQ(Cli({"failed", id}).out, "");
    EXPECT_EQ(app.Rows(id, "select 正文2 from data where 标题1 = 'T2-7'").at(0).at(0),
              "Body of 2_7");
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages, PerPage));
}

} // namespace
} // namespace tarvik::test
