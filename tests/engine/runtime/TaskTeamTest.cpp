// The task team's commands while a pause waits for its workers, its one-second timer, which a
// further start leaves running in its phase, the log line of records kept aside, and the last
// log line of a worker that ends on a database error.
#include "LineCodes.h"
#include "RecordPages.h"
#include "ResultDatabase.h"
#include "TGatherThread.h"
#include "TeamHarness.h"
#include "TestApp.h"
#include "TextSplit.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace tarvik::test {
namespace {

// What the team is told while the pause waits for the held workers.
enum class WhilePausing { Start, StartThenPause };

class PausingTaskTest : public ::testing::TestWithParam<WhilePausing> {
protected:
    LoopbackSite site{RecordPages()};
    TestApp app;
};

// A start that comes while a pause waits must neither release the workers the pause holds
// nor let the pause end on a status of its own over what the run that follows reports.
TEST_P(PausingTaskTest, CommandsWaitForThePauseAndThenApplyToThePausedTask) {
    site.SetDelayMs(30);
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "12"));
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    // Every page is fetched by its worker too, so the gathering takes the site's time.
    harness.Task(id).KeptTexts().SetBounds(0, 0);
    bool pausing = false;
    std::size_t workersWhilePausing = 0;
    int runningWhilePausing = -1;
    harness.channel.SetHandler([&](const std::string& line) {
        harness.lines.push_back(line);
        harness.handler.Handle(line);
        if (!pausing && harness.Task(id).Pausing()) {
            pausing = true;
            harness.team.Start(id);
            if (GetParam() == WhilePausing::StartThenPause) {
                harness.team.Pause(id);
            }
            workersWhilePausing = harness.Task(id).Workers().size();
            runningWhilePausing = harness.team.RunningCount();
        }
    });
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitFor([&] { return info.RecordCount.load() >= 3; }));
    harness.team.Pause(id);
    ASSERT_TRUE(pausing);
    EXPECT_EQ(workersWhilePausing, 3u);
    EXPECT_EQ(runningWhilePausing, 0);

    if (GetParam() == WhilePausing::StartThenPause) {
        EXPECT_EQ(info.Status, TaskStatus::Stopped);
        EXPECT_EQ(SplitText(harness.LinesWithCode(LineCode::Status).back(), "|")[3], "1");
        EXPECT_EQ(harness.team.RunningCount(), 0);
        for (const auto& [workerId, worker] : harness.Task(id).Workers()) {
            EXPECT_TRUE(worker->Gate().Quiet());
        }
        harness.team.Start(id);
    } else {
        EXPECT_EQ(info.Status, TaskStatus::Running);
        EXPECT_EQ(harness.team.RunningCount(), 1);
        EXPECT_EQ(harness.Task(id).Workers().size(), 6u);
    }
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(info.Status, TaskStatus::Finished);
    EXPECT_EQ(SplitText(harness.LinesWithCode(LineCode::Status).back(), "|")[3], "2");
    EXPECT_EQ(harness.team.RunningCount(), 0);
    EXPECT_EQ(info.RecordCount.load(), 12 * RecordsPerPage);
}

INSTANTIATE_TEST_SUITE_P(Orders, PausingTaskTest,
                         ::testing::Values(WhilePausing::Start, WhilePausing::StartThenPause));

TEST(TaskTeamTimerTest, AFurtherStartLeavesTheRunningTimerInItsPhase) {
    constexpr int Period = 60000; // never fires during the test
    constexpr int Apart = 300;
    LoopbackSite site{RecordPages()};
    site.SetDelayMs(50);
    TestApp app;
    // Long enough for the first task to run still when the second starts.
    const std::string first = app.AddTask(TestApp::ListTask(site.Base(), "1", "40"));
    const std::string second = app.AddTask(TestApp::ListTask(site.Base(), "1", "6"));
    TeamHarness harness(app);
    TTaskInfo& firstInfo = harness.Add(first);
    harness.Add(second);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer); // a coarse one may move its end by 5 %
    timer.setInterval(Period);
    harness.team.SetTimer(&timer);

    harness.team.Start(first);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    ASSERT_TRUE(timer.isActive());
    harness.HandleLinesFor(std::chrono::milliseconds(Apart));
    ASSERT_EQ(firstInfo.Status, TaskStatus::Running);
    harness.team.Start(second);
    ASSERT_TRUE(timer.isActive());
    // Started before sinceFirst, the timer has at most what is left of its first period;
    // started again by the second start it would have Apart milliseconds more.
    EXPECT_LE(timer.remainingTime(), Period - sinceFirst.elapsed() + Apart / 3);
    ASSERT_TRUE(harness.WaitSettled({first, second}));
    EXPECT_FALSE(timer.isActive());
}

// Records that a new run's database would replace are kept aside, and the run's log says where.
TEST(KeptRecordsTest, TheTaskLogNamesTheFileThatHoldsTheRecords) {
    LoopbackSite site{RecordPages()};
    TestApp app;
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
    TeamHarness harness(app);
    TTaskInfo& info = harness.Add(id);
    ASSERT_TRUE(ResultDatabase::Create(app.AppPath(), id, info.Rules));
    {
        ResultDatabase earlier(app.AppPath(), id);
        earlier.AppendUrl("http://127.0.0.1:1/", 0); // nothing expected: "0.0"
        earlier.AppendRecord({"earlier record", "2024/1/2 3:04:05"});
    }
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    const std::vector<std::string> log = harness.LogMessages(id);
    EXPECT_NE(
        std::find(log.begin(), log.end(), "原数据库中的记录保存在：Task_" + id + ".kept1.mdb"),
        log.end());
    EXPECT_EQ(log.back(), "任务完成！");
    EXPECT_EQ(ResultDatabase::CountTaskRecords(app.AppPath(), id), 2 * RecordsPerPage);
}

// A worker that ends on a database error says why on its own page.
TEST(WorkerErrorTest, AWorkerEndingOnADatabaseErrorLogsTheReason) {
    LoopbackSite site{RecordPages()};
    site.SetDelayMs(30);
    TestApp app;
    // Pages enough that the worker is still gathering when the table goes, also on a loaded
    // machine: it ends on the error long before it could reach the last one.
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "30"));
    TeamHarness harness(app, 5, 1);
    TTaskInfo& info = harness.Add(id);
    // Every page is fetched by its worker too, so the gathering takes the site's time.
    harness.Task(id).KeptTexts().SetBounds(0, 0);
    std::vector<std::string> lastWords;
    harness.channel.SetHandler([&](const std::string& line) {
        harness.lines.push_back(line);
        if (SplitText(line, "|")[2] == std::to_string(LineCode::WorkerEnded)) {
            for (const auto& [workerId, worker] : harness.Task(id).Workers()) {
                lastWords.push_back(worker->LogLines().Last().second);
            }
        }
        harness.handler.Handle(line);
    });
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitFor([&] { return info.RecordCount.load() >= 3; }));
    app.Rows(id, "DROP TABLE data"); // another program spoils the result database
    ASSERT_TRUE(harness.WaitSettled({id}));
    ASSERT_EQ(lastWords.size(), 1u);
    EXPECT_EQ(lastWords[0].rfind("线程出错结束（", 0), 0u) << lastWords[0];
    EXPECT_NE(lastWords[0].find("data"), std::string::npos) << lastWords[0];
    EXPECT_EQ(info.Status, TaskStatus::Stopped);
}

} // namespace
} // namespace tarvik::test
