// tarvik-cli run on pages whose characters GBK lacks, on GBK pages as before, and on addresses
// outside ASCII: every character stored and exported, and every request sent with a browser's
// bytes.
#include "CliProcess.h"
#include "LoopbackSite.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace tarvik::test {
namespace {

// U+00A0, an emoji, a CJK Extension B character, accented Latin and full-width punctuation.
const std::string Rare = "第\xC2\xA0"
                         "1\xC2\xA0章 \xF0\x9F\x98\x80 \xF0\xA0\x80\x80 Ça été ！（全角）";
// 中文 in GBK.
const std::string ChineseGbk = "\xD6\xD0\xCE\xC4";

LoopbackPage Page(const std::string& path, const std::string& body) {
    return {path, [body](const std::vector<std::string>&) { return LoopbackReply{body}; }};
}

// The text of one member of a zip archive.
std::string Unzipped(const std::filesystem::path& archive, const std::string& member) {
    const std::string command = "unzip -p '" + archive.string() + "' '" + member + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[4096];
    for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        text.append(buffer, n);
    }
    return text;
}

class CliTextTest : public ::testing::Test {
protected:
    CliResult Cli(const std::vector<std::string>& args) {
        return CliProcess::Run(app.Dir().string(), args);
    }
    std::string RunOnePage(const std::string& url, int charset, std::vector<RuleSpec> rules) {
        TaskSpec taskDef;
        taskDef.url = url;
        taskDef.start = "0";
        taskDef.end = "0";
        taskDef.charset = charset;
        taskDef.rules = std::move(rules);
        const std::string id = app.AddTask(taskDef);
        const CliResult run = Cli({"run", id});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        lastLog = run.err;
        return id;
    }
    int Requests(const std::string& target, bool prefix = false) const {
        const std::vector<std::string> targets = site.Targets();
        return static_cast<int>(std::count_if(targets.begin(), targets.end(), [&](const auto& t) {
            return prefix ? t.starts_with(target) : t == target;
        }));
    }
    bool Requested(const std::string& target) const {
        const std::vector<std::string> targets = site.Targets();
        return std::find(targets.begin(), targets.end(), target) != targets.end();
    }

    LoopbackSite site{{
        Page("/rare.htm",
             "<html><head><meta charset=\"utf-8\"></head><body><b>" + Rare + "</b></body></html>"),
        Page("/gbk.htm", "<b>\xB1\xEA\xCC\xE2\xA3\xBA" + ChineseGbk + "\xCD\xF8\xD2\xB3</b>"),
        // A folder with a UTF-8 name (the site reads the path decoded) and a page it links to.
        Page("/新闻/列表\\.htm", "<a href=\"内容 1.htm?q=中文&amp;r=1\">x</a>"),
        Page("/新闻/内容 1\\.htm", "<h1>正文</h1>"),
        // A GBK page, once with and once without its charset named.
        Page("/gbk/list\\.htm", "<a href=\"item.htm?q=" + ChineseGbk + "\">x</a>"),
        Page("/gbk/meta\\.htm",
             "<meta charset=\"gbk\"><a href=\"item.htm?q=" + ChineseGbk + "\">x</a>"),
        Page("/gbk/item\\.htm", "<h1>item</h1>"),
        Page("/js\\.htm", "<b>one</b><a href=\" javascript:void(0)\">x</a><b>two</b>"
                          "<a href=\"mailto:a@b.example\">y</a>"),
    }};
    TestApp app;
    std::string lastLog;
};

class CliCharsetTest : public CliTextTest, public ::testing::WithParamInterface<int> {};

// Under charset 1 (UTF-8) and 2 (read from the page): stored, and exported to CSV, JSON lines and
// xlsx, every character as the page has it.
TEST_P(CliCharsetTest, EveryCharacterOfAUtf8PageIsStoredAndExported) {
    const std::string id =
        RunOnePage(site.Base() + "/rare.htm", GetParam(), {{"标题", 0, "<b>", "</b>"}});
    const auto rows = app.Rows(id, "select * from data");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(1), Rare);
    EXPECT_NE(lastLog.find("找到记录：" + Rare), std::string::npos) << lastLog;

    EXPECT_NE(Cli({"export", id}).out.find("," + Rare + ","), std::string::npos);
    EXPECT_NE(Cli({"export", id, "--format", "jsonl"}).out.find("\"" + Rare + "\""),
              std::string::npos);
    const std::filesystem::path xlsx = app.Dir() / "records.xlsx";
    ASSERT_EQ(Cli({"export", id, "--format", "xlsx", "--output", xlsx.string()}).exitCode, 0);
    std::string sheet = Unzipped(xlsx, "xl/worksheets/sheet1.xml");
    sheet += Unzipped(xlsx, "xl/sharedStrings.xml");
    EXPECT_NE(sheet.find(Rare), std::string::npos) << sheet;
}

INSTANTIATE_TEST_SUITE_P(Charsets, CliCharsetTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "Charset" + std::to_string(info.param); });

// A GBK page with Chinese markers under the ANSI charset stores what GBK says, as it always did:
// from the main database and from a task file.
TEST_F(CliTextTest, GbkPageAndTaskFileGiveWhatTheyGaveBefore) {
    const std::string id = RunOnePage(site.Base() + "/gbk.htm", 0, {{"标题", 0, "标题：", "</b>"}});
    ASSERT_EQ(app.Rows(id, "select * from data").at(0).at(1), "中文网页");

    const std::string file = (app.Dir() / "saved.tsk").string();
    ASSERT_EQ(Cli({"save-task", id, file}).exitCode, 0);
    const CliResult opened = Cli({"open-task", file});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    const std::string copy = opened.out.substr(0, opened.out.find('\n'));
    ASSERT_EQ(Cli({"run", copy}).exitCode, 0);
    EXPECT_EQ(app.Rows(copy, "select * from data").at(0).at(1), "中文网页");
}

// The path goes in UTF-8 and the query in the page's own encoding; "&amp;" in a link is "&".
TEST_F(CliTextTest, AddressesGoOutWithABrowsersBytes) {
    const std::string utf8 =
        RunOnePage(site.Base() + "/新闻/列表.htm?q=中文", 1,
                   {{"链接", 1, "href=\"", "\""}, {"正文", 0, "<h1>", "</h1>", 1}});
    EXPECT_TRUE(Requested("/%E6%96%B0%E9%97%BB/%E5%88%97%E8%A1%A8.htm?q=%E4%B8%AD%E6%96%87"));
    EXPECT_TRUE(
        Requested("/%E6%96%B0%E9%97%BB/%E5%86%85%E5%AE%B9%201.htm?q=%E4%B8%AD%E6%96%87&r=1"));
    EXPECT_EQ(app.Rows(utf8, "select * from data").at(0).at(1), "正文");

    // An ANSI task sends its own query and its links' in GBK.
    const std::string ansi =
        RunOnePage(site.Base() + "/gbk/list.htm?q=中文", 0,
                   {{"链接", 1, "href=\"", "\""}, {"值", 0, "<h1>", "</h1>", 1}});
    EXPECT_TRUE(Requested("/gbk/list.htm?q=%D6%D0%CE%C4"));
    EXPECT_TRUE(Requested("/gbk/item.htm?q=%D6%D0%CE%C4"));
    EXPECT_EQ(app.Rows(ansi, "select * from data").at(0).at(1), "item");

    // Under 自动检测 the task's own address is UTF-8, a link the encoding of its page.
    const std::string automatic =
        RunOnePage(site.Base() + "/gbk/meta.htm?q=中文", 2,
                   {{"链接", 1, "href=\"", "\""}, {"值", 0, "<h1>", "</h1>", 1}});
    EXPECT_TRUE(Requested("/gbk/meta.htm?q=%E4%B8%AD%E6%96%87"));
    EXPECT_EQ(app.Rows(automatic, "select * from data").at(0).at(1), "item");
    EXPECT_EQ(Requests("/gbk/item.htm?q=%D6%D0%CE%C4"), 2); // the ANSI task's and this one's
    for (const std::string& target : site.Targets()) {
        EXPECT_EQ(target.find_first_of(" \x80\xFF"), std::string::npos) << target;
    }
}

// Under 自动检测 the pages that a GBK list page names are asked for in GBK, and the page list
// keeps them as they are asked for, so that a resumed run or a retry sends the same bytes.
TEST_F(CliTextTest, PagesOfAGbkListPageAreAskedForInGbk) {
    TaskSpec taskDef;
    taskDef.url = site.Base() + "/gbk/meta.htm";
    taskDef.start = "href=\"";
    taskDef.end = "\"";
    taskDef.charset = 2;
    taskDef.rules = {{"值", 0, "<h1>", "</h1>"}};
    const std::string id = app.AddTask(taskDef);
    ASSERT_EQ(Cli({"run", id}).exitCode, 0);
    EXPECT_EQ(app.Rows(id, "select * from data").at(0).at(1), "item");
    const std::string asked = "/gbk/item.htm?q=%D6%D0%CE%C4";
    EXPECT_EQ(Requests(asked), Requests("/gbk/item.htm?", /*prefix=*/true));
    EXPECT_GE(Requests(asked), 1);
    EXPECT_EQ(app.Rows(id, "select url from urls").at(0).at(0), site.Base() + asked);
}

// A javascript: or mailto: link is never fetched: its record is stored with the linked page's
// fields empty, and the log says why.
TEST_F(CliTextTest, LinksOfOtherSchemesAreNotFetched) {
    const std::string id = RunOnePage(
        site.Base() + "/js.htm", 0,
        {{"名", 0, "<b>", "</b>"}, {"链接", 1, "href=\"", "\""}, {"值", 0, "<h1>", "</h1>", 2}});
    const auto rows = app.Rows(id, "select * from data");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(1), "one");
    EXPECT_EQ(rows[0].at(2), "");
    EXPECT_EQ(rows[1].at(1), "two");
    EXPECT_NE(lastLog.find("javascript:void(0)"), std::string::npos) << lastLog;
    EXPECT_NE(lastLog.find("mailto:a@b.example"), std::string::npos) << lastLog;
    for (const std::string& target : site.Targets()) {
        EXPECT_EQ(target, "/js.htm");
    }
}

} // namespace
} // namespace tarvik::test
