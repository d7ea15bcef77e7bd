// tarvik-cli on a throwaway PostgreSQL server: init, the task file commands and export on the
// server's tables, and the failures a wrong URL, a refused connection or a missing database give:
// a Chinese message, status 3, no password, nothing half-made.
#include "CliProcess.h"
#include "ConnectionText.h"
#include "DbConnection.h"
#include "PgServer.h"
#include "ServerSchema.h"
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
    EXPECT_EQ(fromEnvironment.out, id + "\t1\t0\t0.0\t测试任务\t\n") << fromEnvironment.err;
    EXPECT_EQ(CliProcess::Run(app.Dir().string(), {"list"}).out, "") << "the files' own tasks";
}

TEST_F(ServerCliTest, TaskFilesCarryATaskToTheServerAndBack) {
    const std::string id = app.AddTask(TestApp::ListTask("http://127.0.0.1:1", "1", "2"));
    const std::string file = (app.Dir() / "saved.tsk").string();
    ASSERT_EQ(Cli({"save-task", id, file}).exitCode, 0);
    const CliResult opened = Cli({"open-task", file});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    const CliResult copied = Cli({"copy-task", id, "副本"});
    ASSERT_EQ(copied.exitCode, 0) << copied.err;
    const std::string openedId = opened.out.substr(0, opened.out.find('\n'));
    const std::string copiedId = copied.out.substr(0, copied.out.find('\n'));
    EXPECT_EQ(Cli({"list"}).out, id + "\t1\t0\t0.0\t测试任务\t\n" + openedId +
                                     "\t1\t0\t0.0\t测试任务\t\n" + copiedId +
                                     "\t1\t0\t0.0\t副本\t\n");
    EXPECT_EQ(app.Rows(openedId, "").size(), 0u);
    const auto rules =
        Server()->OpenQuery("Select rName, rlBegin From rules where tid = " + copiedId);
    ASSERT_EQ(rules->RecordCount(), 1);
    EXPECT_EQ(rules->Text("rName"), "标题");
    EXPECT_EQ(rules->Text("rlBegin"), "<b>");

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
    EXPECT_EQ(Cli({"list"}).out, id + "\t1\t2\t50.00\t测试任务\t\n");
}

TEST_F(ServerCliTest, CommandsOfTheFilesAloneRefuseTheServer) {
    const std::string id = app.AddTask(TestApp::ListTask("http://127.0.0.1:1", "1", "2"));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"failed", id}, {"due"}}) {
        const CliResult result = Cli(command);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(command[0] + " 目前只能使用本机的数据库文件"), std::string::npos)
            << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(app.Dir() / "data" / ("Task_" + id + ".mdb")));
}

struct BadServer {
    const char* what;
    std::string url;
    const char* message;
};

TEST_F(ServerCliTest, AServerThatCannotBeUsedEndsWithStatusThreeAndNoPassword) {
    const std::vector<BadServer> cases = {
        {"wrong URL", "mysql://me:secret@127.0.0.1/x", "数据库地址应写成 postgresql://"},
        {"refused", "postgresql://me:secret@127.0.0.1:1/x", "无法使用数据库服务器（"},
        {"missing database", PgServer::Shared().Url("nowhere") + "&password=secret",
         "无法使用数据库服务器（"},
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
    EXPECT_NE(failed.err.find("无法使用数据库服务器（cannot make the main tables"),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(Server()->TableNames(), std::vector<std::string>{"rules"});
}

} // namespace
} // namespace tarvik::test
