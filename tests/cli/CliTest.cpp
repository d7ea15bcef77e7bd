// tarvik-cli as a real process on a temporary installation: usage and help, every command,
// exit statuses, resumption after Ctrl-C, restart, a task killed at random moments that still
// ends with every record of the site stored exactly once, and one killed after its seeding that
// requests no page more than twice.
#include "CliProcess.h"
#include "DbError.h"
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
#include <sstream>
#include <thread>

namespace tarvik::test {
namespace {

// Splits the text at newlines and drops a trailing carriage return, so CRLF output compares like
// LF; an empty text gives no lines, and a last line without a newline is kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Pages of many records whose detail pages answer slowly, so that a worker spends its time
// inside a page's open batch: committed records, then records still waiting for the commit.
std::vector<LoopbackPage> SlowDetailPages(int perPage) {
    // Only the /d/ detail pages are made slow, and the list pages answer as usual.
    std::vector<LoopbackPage> pages = RecordPages(perPage);
    for (LoopbackPage& page : pages) {
        page.slow = page.path.starts_with("/d/");
    }
    return pages;
}

// Each test gets a new loopback site of record pages and a new temporary installation.
class CliTest : public ::testing::Test {
protected:
    CliResult Cli(const std::vector<std::string>& args) {
        return CliProcess::Run(app.Dir().string(), args);
    }

    LoopbackSite site{RecordPages()};
    TestApp app;
};

// One command line with the status it must end with and a text that each of its streams must hold.
struct UsageCase {
    std::vector<std::string> args;
    int exitCode;
    std::string inOut;
    std::string inErr;
};

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsageTest, AnswersWithItsStatusAndText) {
    const UsageCase& param = GetParam();
    const CliResult result = Cli(param.args);
    EXPECT_EQ(result.exitCode, param.exitCode) << result.err;
    // find of an empty string returns 0, so an empty inOut or inErr always passes.
    EXPECT_NE(result.out.find(param.inOut), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(param.inErr), std::string::npos) << result.err;
}

// Help ends with status 0, wrong usage with 2, and a task or result database that is not there
// with 1.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliUsageTest,
    ::testing::Values(UsageCase{{"--help"}, 0, "用法：tarvik-cli", ""},
                      UsageCase{{"list", "--help"}, 0, "用法：tarvik-cli list", ""},
                      UsageCase{{"run", "--help"}, 0, "用法：tarvik-cli run 编号", ""},
                      UsageCase{{"try", "--help"}, 0, "用法：tarvik-cli try 编号 网址", ""},
                      UsageCase{{"export", "--help"}, 0, "用法：tarvik-cli export", ""},
                      UsageCase{{"fetch", "--help"}, 0, "用法：tarvik-cli fetch 网址", ""},
                      UsageCase{{"save-task", "--help"}, 0, "save-task 编号 文件", ""},
                      UsageCase{{"open-task", "--help"}, 0, "open-task 文件", ""},
                      UsageCase{{"copy-task", "--help"}, 0, "copy-task 编号 名称", ""},
                      UsageCase{{"failed", "--help"}, 0, "用法：tarvik-cli failed 编号", ""},
                      UsageCase{{"failed"}, 2, "", "failed 需要一个任务编号"},
                      UsageCase{{"run", "1", "--restart", "--retry-failed"}, 2, "", "不能同时使用"},
                      UsageCase{{}, 2, "", "用法：tarvik-cli"},
                      UsageCase{{"bogus"}, 2, "", "tarvik-cli: 未知的命令 bogus"},
                      UsageCase{{"run"}, 2, "", "run 至少需要一个任务编号"},
                      UsageCase{{"run", "1", "--fast"}, 2, "", "未知的选项 --fast"},
                      UsageCase{{"list", "x"}, 2, "", "list 不带参数"},
                      UsageCase{{"export", "1", "--format", "xml"}, 2, "", "csv、jsonl 或 xlsx"},
                      UsageCase{{"export", "1", "--format", "xlsx"}, 2, "", "xlsx 需要 --output"},
                      UsageCase{{"export", "1", "--output"}, 2, "", "--output 需要一个值"},
                      UsageCase{{"try", "1"}, 2, "", "try 需要任务编号和网址"},
                      UsageCase{{"run", "99"}, 1, "", "tarvik-cli: 没有编号为 99 的任务"},
                      UsageCase{{"export", "99"}, 1, "", "任务未执行或数据库文件被删除！"}));

TEST_F(CliTest, RunsATaskThenListsAndExportsIt) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    // Before any run the list line holds the id, 1, no records and 0.0, then the task's name and
    // two empty fields.
    EXPECT_EQ(Cli({"list"}).out, id + "\t1\t0\t0.0\t测试任务\t\t\n");

    const CliResult run = Cli({"run", id});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("执行任务：测试任务"), std::string::npos);
    EXPECT_NE(run.err.find("找到记录：T2-5"), std::string::npos);
    EXPECT_NE(run.err.find("任务完成！"), std::string::npos);
    const std::string end = "任务完成：全部 2 个网页都已采集完，共 10 条记录";
    EXPECT_NE(run.err.find("任务 " + id + "：" + end), std::string::npos) << run.err;
    // After the run the second column is 2, the two pages give 10 records at 100.00, and the last
    // column holds the end message.
    EXPECT_EQ(Cli({"list"}).out, id + "\t2\t10\t100.00\t测试任务\t\t" + end + "\n");

    // A header line and one line per record: 11 lines for the 10 records.
    const auto csv = Lines(Cli({"export", id}).out);
    ASSERT_EQ(csv.size(), 11u);
    EXPECT_EQ(csv[0], "ID,标题1,搜集时间2");
    // JSON lines have no header, so there is one line per record.
    const auto jsonl = Lines(Cli({"export", id, "--format", "jsonl"}).out);
    ASSERT_EQ(jsonl.size(), 10u);
    EXPECT_TRUE(jsonl[0].starts_with("{\"ID\":1,\"标题1\":\"T")) << jsonl[0];
}

// A limit in the options file out of 1..64, or no number at all, used to hang the run (0 or
// below) or start a thread per page (100000): it runs with the default and says so.
struct BadLimit {
    std::string key;
    std::string text;
};

class CliBadLimitTest : public CliTest, public ::testing::WithParamInterface<BadLimit> {};

TEST_P(CliBadLimitTest, RunsWithTheDefaultAndWarns) {
    const BadLimit& bad = GetParam();
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    // The options file holds only the bad key, and the run that follows must still gather both
    // pages in full.
    std::ofstream(app.Dir() / "data" / "option.ini") << "[Options]\n"
                                                     << bad.key << "=" << bad.text << "\n";
    const CliResult run = Cli({"run", id});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(
        run.err.find("tarvik-cli: 警告：选项文件 data/option.ini 中 " + bad.key + " 的值无效"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("已改用默认值"), std::string::npos) << run.err;
    // TitleCounts(2) is each title of two full pages, counted once.
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(2));
}

// Zero, negatives, 100000, text and an empty value for the thread limit, and 0, -1 and 65 for the
// task limit, where 65 is one above the top of 1..64.
INSTANTIATE_TEST_SUITE_P(
    Options, CliBadLimitTest,
    ::testing::Values(BadLimit{"Max_Task_Threads", "0"}, BadLimit{"Max_Task_Threads", "-5"},
                      BadLimit{"Max_Task_Threads", "100000"}, BadLimit{"Max_Task_Threads", "abc"},
                      BadLimit{"Max_Task_Threads", ""}, BadLimit{"Max_Run_Tasks", "0"},
                      BadLimit{"Max_Run_Tasks", "-1"}, BadLimit{"Max_Run_Tasks", "65"}));

TEST_F(CliTest, ExportQuotesFieldsAsRfc4180) {
    // Start and end "0" with quote.htm as the address have the task read that one page.
    TaskSpec taskDef = TestApp::ListTask(site.Base(), "0", "0");
    taskDef.url = site.Base() + "/quote.htm";
    const std::string id = app.AddTask(taskDef);
    ASSERT_EQ(Cli({"run", id}).exitCode, 0);
    const std::string csv = Cli({"export", id}).out;
    // A field with quotes and a comma is quoted with each quote doubled, and a line break stays
    // raw inside the quotes.
    EXPECT_NE(csv.find(",\"say \"\"hi\"\", ok\","), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"line\nbreak\","), std::string::npos) << csv;
}

TEST_F(CliTest, ExportIntoAFileLeavesOnlyTheCompleteFile) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    ASSERT_EQ(Cli({"run", id}).exitCode, 0);
    const std::filesystem::path dir = app.Dir() / "out";
    std::filesystem::create_directories(dir);
    const std::string plain = Cli({"export", id}).out;
    // The loop variable is a std::string, so the comparisons below compare text rather than
    // pointers.
    for (const std::string format : {"csv", "jsonl", "xlsx"}) {
        const std::string file = (dir / ("records." + format)).string();
        const CliResult result = Cli({"export", id, "--format", format, "--output", file});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "");
        std::ifstream in(file, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        if (format == "csv") {
            // The file starts with the UTF-8 byte order mark and is otherwise the same as the CSV
            // written to stdout.
            EXPECT_EQ(written, "\xEF\xBB\xBF" + plain);
        } else if (format == "jsonl") {
            EXPECT_EQ(Lines(written).size(), 10u);
        } else {
            EXPECT_TRUE(written.starts_with("PK")) << "an xlsx workbook is a zip archive";
        }
    }
    // Three files are expected: a part file left over would make four.
    const auto files = std::distance(std::filesystem::directory_iterator(dir), {});
    EXPECT_EQ(files, 3) << "no part file is left beside the exports";
}

TEST_F(CliTest, TryCutsRecordsFromAFetchedPageOrAFile) {
    TaskSpec taskDef;
    taskDef.url = site.Base() + "/full.htm";
    taskDef.full = true;
    // The page rule gets no key; its empty link fetches the page's own address again.
    taskDef.rules = {{"名", 0, "<b>", "</b>"}, {"链", 1, "</b>", "<i>"}, {"值", 0, "<i>", "</i>"}};
    const std::string id = app.AddTask(taskDef);
    const CliResult fetched = Cli({"try", id, site.Base() + "/full.htm"});
    EXPECT_EQ(fetched.exitCode, 0) << fetched.err;
    // Only the two cut fields are printed, one JSON object per record, with the link rule's field
    // left out.
    EXPECT_EQ(fetched.out, "{\"名1\":\"A\",\"值2\":\"x\"}\n{\"名1\":\"C\",\"值2\":\"z\"}\n");

    const std::filesystem::path page = app.Dir() / "page.htm";
    // With --page the file's text is cut instead of a fetched page: its quote and backslash come
    // back escaped in JSON, and the second <b> part, with no <i> part after it, gives no record.
    std::ofstream(page) << "<b>P\"1</b><i>q\\</i>\r\n<b>only</b>";
    const CliResult fromFile = Cli({"try", id, site.Base() + "/p.htm", "--page", page.string()});
    EXPECT_EQ(fromFile.out, "{\"名1\":\"P\\\"1\",\"值2\":\"q\\\\\"}\n");
}

// A rule with both cleaning switches and one without, on the same cell: try and every export
// show the cleaned value beside the value as it always was.
TEST_F(CliTest, TryAndExportsShowCleanedValues) {
    LoopbackSite cells({{"/cells.htm", [](const auto&) {
                             return LoopbackReply{"<td>\n  A &amp;  B &#20013;\n</td>"
                                                  "<td>\n  A &amp;  B &#20013;\n</td>"};
                         }}});
    TaskSpec taskDef;
    taskDef.url = cells.Base() + "/cells.htm";
    taskDef.start = taskDef.end = "0";
    // The first rule carries the cleaning settings and the second none, and both cut the same <td>
    // cell.
    taskDef.rules = {{"净", 0, "<td>", "</td>", 0, true}, {"原", 0, "<td>", "</td>"}};
    const std::string id = app.AddTask(taskDef);
    const CliResult tried = Cli({"try", id, taskDef.url});
    // The cleaned value has the entities decoded, the double space folded and the ends trimmed,
    // while the other value keeps its newlines and entities.
    EXPECT_EQ(tried.out, "{\"净1\":\"A & B 中\",\"原2\":\"\\n  A &amp;  B &#20013;\\n\"}\n");

    ASSERT_EQ(Cli({"run", id}).exitCode, 0);
    const std::string csv = Cli({"export", id}).out;
    // In CSV the raw value holds newlines and so is quoted, while the cleaned one needs no quotes.
    EXPECT_NE(csv.find(",A & B 中,\"\n  A &amp;  B &#20013;\n\","), std::string::npos) << csv;
    const std::string jsonl = Cli({"export", id, "--format", "jsonl"}).out;
    EXPECT_NE(jsonl.find("\"净1\":\"A & B 中\""), std::string::npos) << jsonl;
}

TEST_F(CliTest, FailuresNameTheFileOrDatabaseWithTheSystemsDetail) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    const std::string missing = (app.Dir() / "missing.htm").string();
    // A --page file that is not there ends try with status 1, before any fetch.
    const CliResult unread = Cli({"try", id, site.Base() + "/p.htm", "--page", missing});
    EXPECT_EQ(unread.exitCode, 1);
    // The system's words for the failure follow in parentheses, in the locale's language.
    EXPECT_TRUE(unread.err.starts_with("tarvik-cli: 无法读取文件 " + missing + "（")) << unread.err;
    EXPECT_TRUE(unread.err.ends_with("）\n")) << unread.err;

    // An app folder with no data folder leaves the main database unopened, so even list fails with
    // status 1.
    const CliResult noDatabase = CliProcess::Run((app.Dir() / "nowhere").string(), {"list"});
    EXPECT_EQ(noDatabase.exitCode, 1);
    // Said with the file that is not there; SQLite's words follow in parentheses.
    const std::string mainFile = (app.Dir() / "nowhere" / "data" / "main.mdb").string();
    EXPECT_TRUE(noDatabase.err.starts_with("tarvik-cli: 数据库操作失败：找不到 " + mainFile +
                                           "，该文件或文件夹不存在"))
        << noDatabase.err;
    // The parenthesis carries SQLite's own message, which begins with "cannot open ".
    EXPECT_NE(noDatabase.err.find("（cannot open "), std::string::npos) << noDatabase.err;
}

TEST_F(CliTest, FetchPrintsThePageConvertedForTheTerminal) {
    const CliResult page = Cli({"fetch", site.Base() + "/u/list_1.htm", "--utf8"});
    EXPECT_EQ(page.exitCode, 0);
    EXPECT_NE(page.out.find("<b>标题T1-1</b>"), std::string::npos) << page.out;
    // No CRLF line ends reach the terminal's output.
    EXPECT_EQ(page.out.find("\r\n"), std::string::npos);
    // With --headers and --raw the response's status line comes first.
    const CliResult headers = Cli({"fetch", site.Base() + "/list_1.htm", "--headers", "--raw"});
    EXPECT_TRUE(headers.out.starts_with("HTTP/1.1 200 OK")) << headers.out;
}

TEST_F(CliTest, MissingTemplateEndsWithStatusThree) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    // Without the template file the task's result database cannot be made, so the run ends with
    // status 3 and the task is ended.
    std::filesystem::remove(app.Dir() / "data" / "empty_db.mdb");
    const CliResult run = Cli({"run", id});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("任务 " + id + "：无法建立结果数据库：模板文件 " +
                           (app.Dir() / "data" / "empty_db.mdb").string() +
                           " 不存在，请重新安装本程序"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("任务终止！"), std::string::npos);
}

TEST_F(CliTest, TaskFileCommandsSaveOpenAndCopy) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    const std::string file = (app.Dir() / "saved.tsk").string();
    EXPECT_EQ(Cli({"save-task", id, file}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(file));
    const CliResult opened = Cli({"open-task", file});
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    const CliResult copied = Cli({"copy-task", id, "副本"});
    EXPECT_EQ(copied.exitCode, 0) << copied.err;
    const auto list = Lines(Cli({"list"}).out);
    ASSERT_EQ(list.size(), 3u);
    // open-task and copy-task print the new task's id on their first line, and the two new tasks
    // follow the first in the list.
    EXPECT_EQ(list[1], Lines(opened.out).at(0) + "\t1\t0\t0.0\t测试任务\t\t");
    EXPECT_EQ(list[2], Lines(copied.out).at(0) + "\t1\t0\t0.0\t副本\t\t");
}

// The workers spend their time on the records' detail pages, which answer slowly.
TEST_F(CliTest, InterruptPausesAndTheNextRunResumesWhereItStopped) {
    constexpr int Pages = 16;
    LoopbackSite slowSite(SlowDetailPages(RecordsPerPage), 40);
    TaskSpec taskDef = TestApp::ListTask(slowSite.Base(), "1", std::to_string(Pages));
    taskDef.rules = {
        {"标题", 0, "<b>", "</b>"}, {"链接", 1, "<a href=\"", "\""}, {"正文", 0, "<p>", "</p>", 2}};
    const std::string id = app.AddTask(taskDef);
    app.WriteLimits(5, 2);
    {
        CliProcess run(app.Dir().string(), {"run", id});
        // Polls until 12 distinct titles are stored or the run has ended, then sends the signal of
        // Ctrl-C; status 130 is 128 plus SIGINT's number 2.
        while (run.Running() && app.StoredTitleCounts(id).size() < 12) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run.Signal(SIGINT);
        const CliResult result = run.Wait();
        EXPECT_EQ(result.exitCode, 130) << result.err;
        EXPECT_NE(result.err.find("暂停任务！"), std::string::npos);
    }
    // Pages finished before the interrupt are not fetched again.
    std::vector<std::pair<std::string, int>> finished;
    for (const auto& row : app.Rows(id, "select url, aCount, vCount from urls")) {
        // A page whose aCount equals its vCount counts as finished, and its hit count so far is
        // kept to check that the resumed run does not fetch it.
        if (row[1] == row[2]) {
            const std::string path = row[0].substr(slowSite.Base().size());
            finished.emplace_back(path, slowSite.Hits(path));
        }
    }
    ASSERT_FALSE(finished.empty());
    // Some pages, but not all, must be finished, or the check below proves nothing.
    ASSERT_LT(finished.size(), static_cast<std::size_t>(Pages));
    const CliResult resumed = Cli({"run", id});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    for (const auto& [path, hits] : finished) {
        EXPECT_EQ(slowSite.Hits(path), hits) << path;
    }
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages));
    // 16 pages of 5 records give the 80 records.
    EXPECT_EQ(Lines(Cli({"list"}).out).at(0),
              id + "\t2\t80\t100.00\t测试任务\t\t任务完成：全部 16 个网页都已采集完，共 80 条记录");
}

TEST_F(CliTest, RestartGathersAgainIntoANewDatabase) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "3"));
    ASSERT_EQ(Cli({"run", id}).exitCode, 0);
    const int hits = site.Hits("/list_1.htm");
    // A second run of a finished task has nothing left to fetch, so the first list page gets no
    // new hit.
    EXPECT_EQ(Cli({"run", id}).exitCode, 0); // finished: nothing left to fetch
    EXPECT_EQ(site.Hits("/list_1.htm"), hits);
    const CliResult restarted = Cli({"run", id, "--restart"});
    EXPECT_EQ(restarted.exitCode, 0) << restarted.err;
    // --restart gathers from the start into a new database, fetching the first list page one more
    // time.
    EXPECT_EQ(site.Hits("/list_1.htm"), hits + 1); // counted and cut from one fetch
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(3));
}

TEST_F(CliTest, FailedListsTheLedgerAndRetryFailedRecoversItOnce) {
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    // Before the first run there is nothing to retry and nothing is fetched.
    const CliResult nothing = Cli({"run", id, "--retry-failed"});
    EXPECT_EQ(nothing.exitCode, 0);
    EXPECT_NE(nothing.err.find("任务 " + id + "：没有失败的网页需要重试"), std::string::npos)
        << nothing.err;
    EXPECT_EQ(site.TotalHits(), 0);
    EXPECT_EQ(Cli({"failed", id}).out, "");
    // With Retry_Count=0 the failing page is not tried again within the run.
    std::ofstream(app.Dir() / "data" / "option.ini") << "[Options]\nRetry_Count=0\n";
    site.SetFaults("/list_2.htm", {503, 503}); // the count while seeding, then the visit
    const CliResult first = Cli({"run", id});
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_NE(first.err.find("任务 " + id + "：有 1 个网页失败，"), std::string::npos) << first.err;
    EXPECT_EQ(Cli({"failed", id}).out, // a try in each
              site.Base() + "/list_2.htm\t2\t服务器返回错误（HTTP 503）\n");
    const std::string listed = Lines(Cli({"list"}).out).at(0);
    // Only page 1's 5 records are stored, so the run shows 99.99 and the task is not done.
    EXPECT_TRUE(listed.starts_with(id + "\t1\t5\t99.99\t")) << listed; // short of done
    EXPECT_EQ(app.StoredTitleCounts(id).size(), 5u);

    const CliResult retried = Cli({"run", id, "--retry-failed"});
    EXPECT_EQ(retried.exitCode, 0) << retried.err;
    EXPECT_EQ(Cli({"failed", id}).out, "");
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(2));
    // A further retry with nothing failed leaves each record stored once.
    EXPECT_EQ(Cli({"run", id, "--retry-failed"}).exitCode, 0);
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(2)); // each record once
}

TEST_F(CliTest, KilledAtTwentyRandomMomentsStillStoresEveryRecordOnce) {
    site.SetDelayMs(3);
    constexpr int Pages = 40;
    constexpr int Kills = 20;
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", std::to_string(Pages)));
    std::mt19937 random(std::random_device{}());
    // Each run is killed with SIGKILL, between 10 and 400 ms after it starts, so it gets no chance
    // to clean up; only the last run is left to finish.
    std::uniform_int_distribution<int> moment(10, 400);
    for (int kill = 0; kill < Kills; ++kill) {
        CliProcess run(app.Dir().string(), {"run", id});
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        run.Signal(SIGKILL);
        run.Wait();
    }
    const CliResult last = Cli({"run", id});
    EXPECT_EQ(last.exitCode, 0) << last.err;
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages));
}

TEST_F(CliTest, KilledInsideAPagesBatchResumesAfterItsLastCommit) {
    constexpr int PerPage = 40;
    constexpr int Pages = 6;
    constexpr int Kills = 12;
    LoopbackSite slowSite(SlowDetailPages(PerPage), 8);
    TaskSpec taskDef = TestApp::ListTask(slowSite.Base(), "1", std::to_string(Pages));
    taskDef.rules = {
        {"标题", 0, "<b>", "</b>"}, {"链接", 1, "<a href=\"", "\""}, {"正文", 0, "<p>", "</p>", 2}};
    const std::string id = app.AddTask(taskDef);
    std::mt19937 random(std::random_device{}());
    // The kills come after 150 to 600 ms, late enough for the slow detail pages to keep batches
    // open.
    std::uniform_int_distribution<int> moment(150, 600);
    bool partialPage = false; // a kill left a page with some of its records committed
    for (int kill = 0; kill < Kills; ++kill) {
        CliProcess run(app.Dir().string(), {"run", id});
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        run.Signal(SIGKILL);
        run.Wait();
        std::map<std::string, int> stored = app.StoredTitleCounts(id);
        // A kill before the first commit leaves nothing to check.
        if (stored.empty()) {
            continue;
        }
        for (const auto& [title, times] : stored) {
            ASSERT_EQ(times, 1) << title; // nothing is stored twice, also between the kills
        }
        for (const auto& row : app.Rows(id, "select aCount, vCount from urls")) {
            // A page with some records counted (vCount not 0) but not all (vCount unlike aCount)
            // was cut off inside its batch.
            partialPage = partialPage || (row[1] != "0" && row[0] != row[1]);
        }
    }
    // At least one of the 12 kills must have hit a page part-way, or the test has not covered that
    // case.
    EXPECT_TRUE(partialPage);
    const CliResult last = Cli({"run", id});
    EXPECT_EQ(last.exitCode, 0) << last.err;
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages, PerPage));
    // Every record is counted once on its page, and every stored record has its detail.
    for (const auto& row : app.Rows(id, "select aCount, vCount from urls")) {
        EXPECT_EQ(row[0], row[1]);
    }
    for (const auto& row : app.Rows(id, "select * from data")) {
        // A title such as "T3-7" becomes "3_7", so its detail text must be "Body of 3_7".
        std::string detail = row.at(1).substr(1); // "T<i>-<j>" links to /d/<i>_<j>.htm
        std::replace(detail.begin(), detail.end(), '-', '_');
        EXPECT_EQ(row.at(2), "Body of " + detail);
    }
}

// A run killed once the seeding is done, while the workers cut the texts it kept (their records'
// detail pages answer slowly): the resumed run fetches the list pages not finished again, so no
// list page is requested more than twice, and every record is stored once.
TEST_F(CliTest, KilledAfterTheSeedingRequestsEachPageAtMostTwice) {
    constexpr int Pages = 18;
    LoopbackSite slowSite(SlowDetailPages(RecordsPerPage), 20);
    TaskSpec taskDef = TestApp::ListTask(slowSite.Base(), "1", std::to_string(Pages));
    taskDef.rules = {
        {"标题", 0, "<b>", "</b>"}, {"链接", 1, "<a href=\"", "\""}, {"正文", 0, "<p>", "</p>", 2}};
    const std::string id = app.AddTask(taskDef);
    {
        CliProcess run(app.Dir().string(), {"run", id});
        // Seeded means all 18 list pages are in urls and at least 18 * 5 / 2 = 45 records are
        // stored.
        const auto seeded = [&] {
            try {
                // about half of the records: some pages are finished, others not
                return app.Rows(id, "select url from urls").size() == Pages &&
                       app.StoredTitleCounts(id).size() >= Pages * RecordsPerPage / 2;
            } catch (const DbError&) {
                return false; // not made yet
            }
        };
        // The wait gives up after 30 seconds, so a run that never reaches that point fails the
        // test rather than hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!seeded() && run.Running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A run that had already ended would leave nothing to kill and nothing to test.
        ASSERT_TRUE(run.Running()) << "the run ended before it could be killed";
        run.Signal(SIGKILL);
        run.Wait();
    }
    // The killed run must have left some records ungathered for the last run to fetch.
    EXPECT_LT(app.StoredTitleCounts(id).size(), static_cast<std::size_t>(Pages * RecordsPerPage));
    const CliResult last = Cli({"run", id});
    EXPECT_EQ(last.exitCode, 0) << last.err;
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages));
    int twice = 0;
    for (int page = 1; page <= Pages; ++page) {
        const int hits = slowSite.Hits("/list_" + std::to_string(page) + ".htm");
        EXPECT_GE(hits, 1) << page;
        EXPECT_LE(hits, 2) << page;
        // twice counts the list pages that both runs fetched: more than none, but fewer than all
        // 18.
        twice += hits == 2 ? 1 : 0;
    }
    EXPECT_GT(twice, 0) << "the resumed run fetched the pages left";
    EXPECT_LT(twice, Pages) << "the killed run cut pages from the texts it counted on";
}

} // namespace
} // namespace tarvik::test
