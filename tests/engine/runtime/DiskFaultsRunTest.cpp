// Runs that meet a full disk, a read-only result database or a failing sync (made by the test's
// file-system shim): the task pauses at the first failed write (not finished, not page after
// page), its log and the view say what failed, where, and what to do, and the run after the
// fault is gone ends with every record of the site stored and counted once.
#include "LineCodes.h"
#include "RecordPages.h"
#include "ShimVfs.h"
#include "TeamHarness.h"
#include "TestApp.h"

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace tarvik::test {
namespace {

using testing::HasSubstr;

constexpr int Pages = 40;
constexpr int PerPage = 4;

struct DiskFault {
    const char* name;
    // Makes the fault on the shim, or takes it away.
    void (*make)(ShimVfs& vfs, bool on);
    const char* message; // how the task's message begins
};

void FullDisk(ShimVfs& vfs, bool on) {
    vfs.FailWrites(on ? SQLITE_FULL : 0, on ? ENOSPC : 0);
}
void IoError(ShimVfs& vfs, bool on) {
    vfs.FailWrites(on ? SQLITE_IOERR_WRITE : 0, on ? EIO : 0);
}
void FailingSync(ShimVfs& vfs, bool on) {
    vfs.FailSyncs(on);
}

class DiskFaultsRunTest : public ::testing::TestWithParam<DiskFault> {
protected:
    std::vector<std::string> AllTitles() const {
        std::vector<std::string> titles;
        for (int page = 1; page <= Pages; ++page) {
            for (int record = 1; record <= PerPage; ++record) {
                titles.push_back(RecordTitle(page, record));
            }
        }
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    // Every record of the site stored once and counted once.
    void ExpectEveryRecordOnce(const std::string& id) {
        EXPECT_EQ(app.SortedTitles(id), AllTitles());
        EXPECT_EQ(app.Rows(id, "select sum(vCount) from urls")[0][0],
                  std::to_string(Pages * PerPage));
    }
    bool LogHas(TeamHarness& harness, const std::string& id, const std::string& text) {
        const std::vector<std::string> log = harness.LogMessages(id);
        return std::any_of(log.begin(), log.end(), [&](const std::string& message) {
            return message.find(text) != std::string::npos;
        });
    }

    ShimVfs vfs;
    LoopbackSite site{SlowDetailPages(PerPage), 15};
    TestApp app;
    std::string id = app.AddTask(TestApp::DetailTask(site.Base(), "1", std::to_string(Pages)));
    std::string dataFolder = app.AppPath() + "data";
};

// The fault comes while the workers gather: the run ends at once, paused, with the message.
TEST_P(DiskFaultsRunTest, AFaultWhileGatheringPausesTheTaskAndTheNextRunResumesExactlyOnce) {
    const DiskFault& fault = GetParam();
    vfs.SetFaultFolder(dataFolder);
    {
        TeamHarness harness(app, 5, 2);
        TTaskInfo& info = harness.Add(id);
        harness.team.Start(id);
        ASSERT_TRUE(harness.WaitFor([&] { return info.RecordCount.load() >= 2 * PerPage; }));
        fault.make(vfs, true);
        ASSERT_TRUE(harness.WaitSettled({id}));
        const int hitsAtEnd = site.TotalHits();
        EXPECT_EQ(info.Status, TaskStatus::Stopped);
        // Not every page fetched with a failure each: the last page's records were never visited.
        EXPECT_EQ(site.Hits("/d/" + std::to_string(Pages) + "_1.htm"), 0);
        ASSERT_EQ(harness.faults.size(), 1u);
        EXPECT_EQ(harness.faults[0].first, id);
        EXPECT_THAT(harness.faults[0].second, HasSubstr(fault.message));
        EXPECT_THAT(harness.faults[0].second, HasSubstr(dataFolder));
        EXPECT_THAT(harness.faults[0].second, HasSubstr("再次运行"));
        EXPECT_TRUE(LogHas(harness, id, fault.message));
        EXPECT_FALSE(LogHas(harness, id, "任务完成！"));
        EXPECT_EQ(harness.LinesWithCode(LineCode::TaskFault).size(), 1u);

        // Started again while the fault lasts: it pauses again at its first commit (or sync),
        // long before the pages left are fetched.
        harness.team.Start(id);
        ASSERT_TRUE(harness.WaitSettled({id}));
        EXPECT_LT(site.TotalHits() - hitsAtEnd, Pages * PerPage / 2);
        EXPECT_EQ(harness.faults.size(), 2u);

        fault.make(vfs, false); // space freed, disk repaired
        harness.team.Start(id);
        ASSERT_TRUE(harness.WaitSettled({id}));
        EXPECT_EQ(info.Status, TaskStatus::Finished);
        EXPECT_EQ(info.FaultMessage, "");
    }
    ExpectEveryRecordOnce(id);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DiskFaultsRunTest,
    testing::Values(DiskFault{"FullDisk", FullDisk, "磁盘空间不足："},
                    DiskFault{"IoError", IoError, "磁盘读写错误："},
                    DiskFault{"FailingSync", FailingSync, "无法把数据可靠地写入磁盘："}),
    [](const testing::TestParamInfo<DiskFault>& info) { return std::string(info.param.name); });

class DiskFaultsStartTest : public DiskFaultsRunTest {};

// A full disk before the result database can be made: the message says so, with the folder,
// instead of asking the user to call the maker; freed, the next start makes it and gathers.
TEST_F(DiskFaultsStartTest, AFullDiskAtTheStartIsSaidWithItsFolder) {
    vfs.SetFaultFolder(dataFolder);
    FullDisk(vfs, true);
    TeamHarness harness(app, 5, 2);
    TTaskInfo& info = harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(info.Status, TaskStatus::Stopped);
    ASSERT_EQ(harness.faults.size(), 1u);
    EXPECT_THAT(harness.faults[0].second, HasSubstr("磁盘空间不足：" + dataFolder));
    FullDisk(vfs, false);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(info.Status, TaskStatus::Finished);
    ExpectEveryRecordOnce(id);
}

// A result database that cannot be written (as a file without write permission opens): the run
// stops before it fetches a page, instead of fetching every page and failing at each.
TEST_F(DiskFaultsStartTest, AReadOnlyResultDatabaseStopsBeforeAnyPageIsFetched) {
    vfs.SetFaultFolder(dataFolder);
    TeamHarness harness(app, 5, 2);
    TTaskInfo& info = harness.Add(id);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitFor([&] { return info.RecordCount.load() >= 2 * PerPage; }));
    harness.team.Pause(id);
    const int hits = site.TotalHits();
    vfs.OpenReadOnly(true);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    EXPECT_EQ(site.TotalHits(), hits);
    EXPECT_EQ(info.Status, TaskStatus::Stopped);
    ASSERT_EQ(harness.faults.size(), 1u);
    EXPECT_THAT(harness.faults[0].second, HasSubstr("无法写入：" + dataFolder));
    vfs.OpenReadOnly(false);
    harness.team.Start(id);
    ASSERT_TRUE(harness.WaitSettled({id}));
    ExpectEveryRecordOnce(id);
}

} // namespace
} // namespace tarvik::test
