// tarvik-cli on a throwaway PostgreSQL server: init, the task file commands, export, the failed
// pages and the timed runs on the server's tables, and the failures a wrong URL, a refused
// connection or a missing database give: a Chinese message, status 3, no password, nothing
// half-made.
#include "CliProcess.h"
#include "ConnectionText.h"
#include "DbConnection.h"
#include "FailedPages.h"
#include "PgServer.h"
#include "RecordPages.h"
#include "Schedule.h"
#include "ScheduleStore.h"
#include "ServerSchema.h"
#include "TConn.h"
#include "TaskOptions.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarvik::test {
namespace {

class ServerCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_url = PgServer::Shared().NewDatabase();
        app.UseServer(m_url);
    }
    CliResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", m_url});
        return CliProcess::Run(app.Dir().string(), args);
    }
    std::unique_ptr<DbConnection> Server(const std::string& taskId = {}) {
        return DbConnection::Create(ConnectionText::MakeServer(m_url, taskId));
    }

    TestApp app;
    std::string m_url;
};

TEST_F(ServerCliTest, InitMakesTheMainTablesOnceAndCommandsUseThem) {
    const CliResult made = Cli({"init"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.out, "已在数据库服务器上建立主表。\n");
    EXPECT_EQ(Server()->TableNames(),
              (std::vector<std::string>{"category", "rules", "tasklib", "taskopts"}));
    EXPECT_EQ(Cli({"init"}).out, "数据库服务器上已有主表，未作改动。\n");
    EXPECT_EQ(Cli({"list"}).out, "");
    // The same server from the environment, and the options file's [Database] Url.
    const std::string id = app.AddTask(TestApp::ListTask("http://127.0.0.1:1", "1", "2"));
    setenv("TARVIK_DB", m_url.c_str(), 1);
    const CliResult fromEnvironment = CliProcess::Run(app.Dir().string(), {"list"});
    unsetenv("TARVIK_DB");
    EXPECT_EQ(fromEnvironment.out, id + "\t1\t0\t0.0\t测试任务\t\t\n") << fromEnvironment.err;
    EXPECT_EQ(CliProcess::Run(app.Dir().string(), {"list"}).out, "") << "the files' own tasks";
}

TEST_F(ServerCliTest, TaskFilesCarryATaskToTheServerAndBack) {
    TaskSpec taskDef = TestApp::ListTask("http://127.0.0.1:1", "1", "2");
    taskDef.rules.push_back({"作者", 0, "", "", 0, true, 2, "//span[@class='a']/text()"});
    taskDef.recordSelType = 1;
    taskDef.recordSelector = "ul.list > li";
    const std::string id = app.AddTask(taskDef);
    const std::string file = (app.Dir() / "saved.tsk").string();
    ASSERT_EQ(Cli({"save-task", id, file}).exitCode, 0);
    const CliResult opened = Cli({"open-task", file});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    const CliResult copied = Cli({"copy-task", id, "副本"});
    ASSERT_EQ(copied.exitCode, 0) << copied.err;
    const std::string openedId = opened.out.substr(0, opened.out.find('\n'));
    const std::string copiedId = copied.out.substr(0, copied.out.find('\n'));
    EXPECT_EQ(Cli({"list"}).out, id + "\t1\t0\t0.0\t测试任务\t\t\n" + openedId +
                                     "\t1\t0\t0.0\t测试任务\t\t\n" + copiedId +
                                     "\t1\t0\t0.0\t副本\t\t\n");
    EXPECT_EQ(app.Rows(openedId, "").size(), 0u);
    const auto rules = Server()->OpenQuery(
        "Select rName, rlBegin, rlSelType, rlSelector From rules where tid = " + copiedId +
        " order by id");
    ASSERT_EQ(rules->RecordCount(), 2);
    EXPECT_EQ(rules->Text("rName"), "标题");
    EXPECT_EQ(rules->Text("rlBegin"), "<b>");
    EXPECT_EQ(rules->Int("rlSelType"), 0);
    rules->Next();
    EXPECT_EQ(rules->Int("rlSelType"), 2);
    EXPECT_EQ(rules->Text("rlSelector"), "//span[@class='a']/text()");
    for (const std::string& task : {openedId, copiedId}) {
        const TaskOptions::RecordSelection records =
            TaskOptions::ReadRecordSelection(*Server(), task);
        EXPECT_EQ(records.type, 1);
        EXPECT_EQ(records.text, "ul.list > li");
    }

    // Back to the files of a desktop: the file opens there as a new task.
    const CliResult local = CliProcess::Run(app.Dir().string(), {"open-task", file});
    EXPECT_EQ(local.exitCode, 0) << local.err;
}

TEST_F(ServerCliTest, ExportWritesTheServersRecords) {
    const std::string id = app.AddTask(TestApp::ListTask("http://127.0.0.1:1", "1", "2"));
    EXPECT_EQ(Cli({"export", id}).err, "tarvik-cli: 任务未执行或数据库文件被删除！\n");
    const auto task = Server(id);
    ServerSchema::CreateTaskTables(
        *task, app.AppPath(), "Create Table data(ID counter, \"标题1\" Memo, 搜集时间2 Char(20))");
    task->Insert("data", {{"标题1", DbValue("甲, \"乙\"")}, {"搜集时间2", DbValue("2026-12-13")}});
    task->Insert("data", {{"标题1", DbValue("丙")}, {"搜集时间2", DbValue("2026-12-14")}});
    task->Execute("Insert Into urls (url, aCount, vCount) Values ('u', 2, 1)");
    const CliResult csv = Cli({"export", id});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out, "id,标题1,搜集时间2\r\n1,\"甲, \"\"乙\"\"\",2026-12-13\r\n"
                       "2,丙,2026-12-14\r\n");
    EXPECT_EQ(Cli({"export", id, "--format", "jsonl"}).out,
              "{\"id\":1,\"标题1\":\"甲, \\\"乙\\\"\",\"搜集时间2\":\"2026-12-13\"}\n"
              "{\"id\":2,\"标题1\":\"丙\",\"搜集时间2\":\"2026-12-14\"}\n");
    EXPECT_EQ(Cli({"list"}).out, id + "\t1\t2\t50.00\t测试任务\t\t\n");
}

TEST_F(ServerCliTest, FailedListsTheServersLedger) {
    const std::string id = app.AddTask(TestApp::ListTask("http://127.0.0.1:1", "1", "2"));
    const CliResult none = Cli({"failed", id});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "");
    const auto task = Server(id);
    ServerSchema::CreateTaskTables(*task, app.AppPath(),
                                   "Create Table data(ID counter, 搜集时间1 Char(20))");
    EXPECT_EQ(Cli({"failed", id}).out, "") << "no page failed yet";
    for (const char* url : {"http://127.0.0.1:1/list_1.htm", "http://127.0.0.1:1/list_2.htm"}) {
        FailedPage page;
        page.url = url;
        page.reason = "连接被拒绝";
        page.tries = 3;
        FailedPages::Record(*task, page);
    }
    const CliResult listed = Cli({"failed", id});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "http://127.0.0.1:1/list_1.htm\t3\t连接被拒绝\n"
                          "http://127.0.0.1:1/list_2.htm\t3\t连接被拒绝\n");
    EXPECT_FALSE(std::filesystem::exists(app.Dir() / "data" / ("Task_" + id + ".mdb")));
}

// A timed start runs on the server as "run" does, once until its time comes again; a timed
// update, which the server cannot run, is left out with a message every time.
TEST_F(ServerCliTest, DueRunsTimedStartsOnTheServerAndLeavesOutUpdates) {
    LoopbackSite site{RecordPages()};
    const std::string started = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    const std::string updated = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    {
        TConn conn(app.AppPath(), m_url);
        conn.Open();
        Schedule hourly = *Schedule::Parse("every 60");
        ScheduleStore::Write(conn.sConn(), started, hourly);
        hourly.update = true;
        ScheduleStore::Write(conn.sConn(), updated, hourly);
    }
    const std::string skipped =
        "任务 " + updated + " 的定时运行是增量更新，不能在数据库服务器上执行";
    const CliResult first = Cli({"due"});
    EXPECT_EQ(first.exitCode, 1) << first.err;
    EXPECT_NE(first.err.find(skipped), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("任务完成！"), std::string::npos) << first.err;
    EXPECT_EQ(app.Rows(started, "select * from data").size(), 2u * RecordsPerPage);
    EXPECT_TRUE(Server(updated)->TableNames().empty());
    const int hits = site.Hits("/list_1.htm");

    const CliResult second = Cli({"due"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "tarvik-cli: " + skipped + "，已跳过\n");
    EXPECT_EQ(site.Hits("/list_1.htm"), hits);
    const std::string listed = Cli({"list"}).out;
    EXPECT_NE(listed.find(started + "\t2\t" + std::to_string(2 * RecordsPerPage) + "\t100.00\t"),
              std::string::npos)
        << listed;
}

struct BadServer {
    const char* what;
    std::string url;
    const char* message;
};

TEST_F(ServerCliTest, AServerThatCannotBeUsedEndsWithStatusThreeAndNoPassword) {
    const std::vector<BadServer> cases = {
        {"wrong URL", "mysql://me:secret@127.0.0.1/x", "数据库地址应写成 postgresql://"},
        {"refused", "postgresql://me:secret@127.0.0.1:1/x",
         "无法使用数据库服务器：数据库服务器 127.0.0.1:1 拒绝连接，请确认"},
        {"missing database", PgServer::Shared().Url("nowhere") + "&password=secret",
         " 上没有数据库 nowhere，请先在服务器上建立它"},
        {"options file", "", "数据库地址应写成 postgresql://"}};
    for (const BadServer& bad : cases) {
        for (const std::vector<std::string>& command : {std::vector<std::string>{"init"},
                                                        {"list"},
                                                        {"export", "1"},
                                                        {"open-task", "x.tsk"}}) {
            std::vector<std::string> args = {"--db", bad.url};
            if (bad.url.empty()) { // a URL in the options file that names no server
                std::ofstream(app.Dir() / "data" / "option.ini")
                    << "[Database]\nUrl=file:///me:secret@x\n";
                args.clear();
            }
            args.insert(args.end(), command.begin(), command.end());
            const CliResult result = CliProcess::Run(app.Dir().string(), args);
            EXPECT_EQ(result.exitCode, 3) << bad.what << " " << command[0] << result.err;
            EXPECT_NE(result.err.find(bad.message), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
        }
    }
}

TEST_F(ServerCliTest, AFailedInitLeavesNothingMade) {
    // A table in the way: the second of the main tables cannot be made.
    Server()->Execute("Create Table rules (x TEXT)");
    const CliResult failed = Cli({"init"});
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_NE(failed.err.find("无法使用数据库服务器：无法在数据库服务器上建立主表（cannot make the "
                              "main tables"),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(Server()->TableNames(), std::vector<std::string>{"rules"});
}

} // namespace
} // namespace tarvik::test
