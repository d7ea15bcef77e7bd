// One runner per task: two tarvik-cli runs of one task started together, the desktop program's
// runtime beside a timed `due`, and a runner killed with its lock held.
#include "CliProcess.h"
#include "RecordPages.h"
#include "ResultDatabase.h"
#include "Schedule.h"
#include "ScheduleStore.h"
#include "TConn.h"
#include "TaskRunLock.h"
#include "TeamHarness.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

#include <unistd.h>

namespace tarvik::test {
namespace {

constexpr int Pages = 16;

class RunLockCliTest : public ::testing::Test {
protected:
    RunLockCliTest() {
        site.SetDelayMs(150); // a run lasts long enough for the second to meet it
        id = app.AddTask(TestApp::ListTask(site.Base(), "1", std::to_string(Pages)));
        app.WriteLimits(5, 2);
    }
    std::string DbPath() const { return ResultDatabase::FilePath(app.AppPath(), id); }
    // The refusal's text, with the holder's process id.
    std::string Refusal(long pid) const {
        return "任务 " + id + " 正在由另一个进程运行（进程号 " + std::to_string(pid) + "），已跳过";
    }

    LoopbackSite site{RecordPages()};
    TestApp app;
    std::string id;
};

TEST_F(RunLockCliTest, TwoRunsStartedTogetherStoreEveryRecordOnceAndTheSecondSaysWhy) {
    CliProcess first(app.Dir().string(), {"run", id});
    CliProcess second(app.Dir().string(), {"run", id});
    const CliResult a = first.Wait();
    const CliResult b = second.Wait();
    const CliResult& ran = a.exitCode == 0 ? a : b;
    const CliResult& refused = a.exitCode == 0 ? b : a;
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(refused.exitCode, 4) << refused.err;
    const std::regex said("tarvik-cli: 任务 " + id +
                          " 正在由另一个进程运行（进程号 [1-9][0-9]*），已跳过");
    EXPECT_TRUE(std::regex_search(refused.err, said)) << refused.err;
    EXPECT_EQ(refused.err.find("找到记录"), std::string::npos) << refused.err;
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages));
    EXPECT_EQ(TaskRunLock::Holder(DbPath()), 0); // the runner let go at its end
}

TEST_F(RunLockCliTest, EveryKindOfRunIsRefusedWhileTheTaskRuns) {
    long holder = 0;
    auto lock = TaskRunLock::Take(DbPath(), &holder);
    ASSERT_TRUE(lock);
    for (const std::vector<std::string>& run : {std::vector<std::string>{"run", id},
                                                {"run", id, "--restart"},
                                                {"run", id, "--retry-failed"},
                                                {"run", id, "--update"},
                                                {"recover", id}}) {
        const CliResult result = CliProcess::Run(app.Dir().string(), run);
        EXPECT_EQ(result.exitCode, 4) << run.back() << result.err;
        EXPECT_NE(result.err.find(Refusal(::getpid())), std::string::npos) << result.err;
    }
    EXPECT_EQ(site.TotalHits(), 0);
    EXPECT_FALSE(std::filesystem::exists(DbPath()));
    // Reading stays possible.
    EXPECT_EQ(CliProcess::Run(app.Dir().string(), {"list"}).exitCode, 0);
    lock.reset();
    EXPECT_EQ(CliProcess::Run(app.Dir().string(), {"run", id}).exitCode, 0);
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages));
}

TEST_F(RunLockCliTest, TheLockOfAKilledRunnerDoesNotBlockTheNextOne) {
    // The workers spend their time on the records' linked pages: the list pages' texts come
    // from the seeding, which fetched them to count their records.
    std::vector<LoopbackPage> pages = RecordPages();
    for (LoopbackPage& page : pages) {
        page.slow = page.path.starts_with("/d/");
    }
    LoopbackSite linked(std::move(pages), 50);
    TaskSpec task = TestApp::ListTask(linked.Base(), "1", std::to_string(Pages));
    task.rules = {
        {"标题", 0, "<b>", "</b>"}, {"链接", 1, "<a href=\"", "\""}, {"正文", 0, "<p>", "</p>", 2}};
    id = app.AddTask(task);
    {
        CliProcess run(app.Dir().string(), {"run", id});
        // Killed while it gathers: the lock held and some records stored.
        while (run.Running() && app.StoredTitleCounts(id).empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(run.Running());
        ASSERT_GT(TaskRunLock::Holder(DbPath()), 0);
        run.Signal(SIGKILL);
        EXPECT_EQ(run.Wait().exitCode, -1);
    }
    EXPECT_EQ(TaskRunLock::Holder(DbPath()), 0);
    const CliResult next = CliProcess::Run(app.Dir().string(), {"run", id});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages));
}

TEST_F(RunLockCliTest, DueSkipsATaskTheDesktopProgramRunsAndGoesOn) {
    const std::string other = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    {
        TConn conn(app.AppPath());
        conn.Open();
        for (const std::string& timed : {id, other}) {
            ScheduleStore::Write(conn.sConn(), timed, *Schedule::Parse("every 30"));
        }
    }
    TeamHarness desktop(app, 5, 2); // the desktop program's runtime in this process
    desktop.Add(id);
    desktop.team.Start(id);
    ASSERT_GT(TaskRunLock::Holder(DbPath()), 0);
    // `due` runs as its own process while the desktop's team goes on handling its lines.
    CliResult due;
    std::thread cron([&] { due = CliProcess::Run(app.Dir().string(), {"due"}); });
    while (!desktop.WaitSettled({id})) {
    }
    cron.join();
    EXPECT_EQ(due.exitCode, 4) << due.err;
    EXPECT_NE(due.err.find(Refusal(::getpid())), std::string::npos) << due.err;
    EXPECT_EQ(app.Rows(other, "select * from data").size(), 10u); // the other task still ran
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages));
}

TEST_F(RunLockCliTest, TheDesktopProgramRefusesATaskThatTarvikCliRuns) {
    CliProcess run(app.Dir().string(), {"run", id});
    while (run.Running() && TaskRunLock::Holder(DbPath()) <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    TeamHarness desktop(app, 5, 2);
    desktop.Add(id);
    desktop.team.Start(id);
    ASSERT_TRUE(desktop.WaitSettled({id}));
    ASSERT_EQ(desktop.elsewhere.size(), 1u);
    EXPECT_GT(desktop.elsewhere[0].second, 0);
    EXPECT_EQ(desktop.team.FindTask(id)->Info().Status, TaskStatus::Stopped);
    EXPECT_EQ(desktop.team.RunningCount(), 0);
    EXPECT_EQ(run.Wait().exitCode, 0);
    EXPECT_EQ(app.StoredTitleCounts(id), TitleCounts(Pages));
}

} // namespace
} // namespace tarvik::test
