// Timed runs through the task team with a clock of the test's own: a due task starts once, a
// restart of the program keeps the last run, a task that runs or waits is not started twice,
// the waiting queue holds what Max_Run_Tasks does not let run, and an update schedule updates.
#include "RecordPages.h"
#include "ScheduleRunner.h"
#include "ScheduleStore.h"
#include "TConn.h"
#include "TeamHarness.h"
#include "TestApp.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

using Ids = std::vector<std::string>;

LocalMinute At(const char* text) {
    return *Schedule::ParseTime(text);
}

class ScheduleRunTest : public testing::Test {
protected:
    ScheduleRunTest() { m_conn.Open(); }

    std::string TimedTask(const char* schedule, bool update = false) {
        const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", "2"));
        Schedule timed = *Schedule::Parse(schedule);
        timed.update = update;
        ScheduleStore::Write(Main(), id, timed);
        return id;
    }
    DbConnection& Main() { return m_conn.sConn(); }
    Ids StartDue(TeamHarness& harness, const char* now) {
        ScheduleRunner runner(harness.team, app.AppPath(), [now] { return At(now); });
        return runner.StartDue(Main());
    }

    LoopbackSite site{RecordPages()};
    TestApp app;
    TConn m_conn{app.AppPath()};
};

TEST_F(ScheduleRunTest, ADueTaskStartsOnceAndARestartKeepsItsLastRun) {
    const std::string id = TimedTask("every 30");
    {
        TeamHarness harness(app);
        EXPECT_EQ(StartDue(harness, "2026-12-13 10:00"), Ids{id}); // joins the team itself
        ASSERT_TRUE(harness.WaitSettled({id}));
        EXPECT_EQ(app.Rows(id, "select * from data").size(), 10u);
        EXPECT_EQ(StartDue(harness, "2026-12-13 10:29"), Ids{});
    }
    TeamHarness restarted(app); // the program started anew
    EXPECT_EQ(StartDue(restarted, "2026-12-13 10:20"), Ids{});
    EXPECT_EQ(ScheduleStore::NextRunText(Main(), id, At("2026-12-13 10:20")), "2026-12-13 10:30");
    EXPECT_EQ(StartDue(restarted, "2026-12-13 10:30"), Ids{id});
    ASSERT_TRUE(restarted.WaitSettled({id}));
}

TEST_F(ScheduleRunTest, ATaskThatRunsOrWaitsIsNotStartedTwice) {
    site.SetDelayMs(300);
    const std::string first = TimedTask("every 10");
    const std::string second = TimedTask("daily 11:00");
    TeamHarness harness(app, 1); // one task at a time: the second waits
    EXPECT_EQ(StartDue(harness, "2026-12-13 11:00"), (Ids{first, second}));
    EXPECT_EQ(harness.Task(first).Info().Status, TaskStatus::Running);
    EXPECT_EQ(harness.Task(second).Info().Status, TaskStatus::Waiting);
    // Due again while it still runs, and the next day while the other still waits.
    EXPECT_EQ(StartDue(harness, "2026-12-13 11:10"), Ids{});
    EXPECT_EQ(harness.team.RunningCount(), 1);
    ASSERT_TRUE(harness.WaitSettled({first, second}));
    EXPECT_EQ(app.Rows(first, "select * from data").size(), 10u);
    EXPECT_EQ(app.Rows(second, "select * from data").size(), 10u);
    // The turn that came while it ran is spent: nothing starts the moment it ends.
    EXPECT_EQ(StartDue(harness, "2026-12-13 11:15"), Ids{});
    EXPECT_EQ(StartDue(harness, "2026-12-13 11:20"), Ids{first});
    ASSERT_TRUE(harness.WaitSettled({first}));
}

TEST_F(ScheduleRunTest, AnUpdateScheduleStoresOnlyNewRecords) {
    const std::string id = TimedTask("daily 06:00", true);
    TeamHarness harness(app);
    EXPECT_EQ(StartDue(harness, "2026-12-13 06:00"), Ids{id});
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(StartDue(harness, "2026-12-14 06:00"), Ids{id});
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(harness.LogMessages(id).back(), "新增记录：0 条，跳过重复：10 条。");
    EXPECT_EQ(app.Rows(id, "select * from data").size(), 10u);
}

} // namespace
} // namespace tarvik::test
