// A simulated power loss during a run: the shim keeps, for every file, what it held at its last
// sync, and the files a loss would leave are taken after every sync and at random moments. Each
// of them must be a sound database that holds every record committed more than a second
// before the loss, each record once and counted once; and a run resumed from one of them ends
// with every record of the site once.
#include "LineCodes.h"
#include "RecordPages.h"
#include "ShimVfs.h"
#include "TeamHarness.h"
#include "TestApp.h"
#include "TextSplit.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

namespace tarvik::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int Pages = 30;
constexpr int PerPage = 8;
constexpr int DetailDelayMs = 20;

struct LossImage {
    Clock::time_point at;
    ShimVfs::Image files;
    bool atSync = false;
};

// What one image holds once a plain SQLite connection has recovered it.
struct Recovered {
    std::string integrity;
    long long records = 0;
    long long distinctRecords = 0;
    long long counted = 0;
};

long long Number(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

Recovered Recover(const ShimVfs::Image& image, const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    ShimVfs::WriteImage(image, folder.string());
    Recovered recovered;
    sqlite3* db = nullptr;
    // The real layer, not the shim: the files are read as a machine would after the loss.
    if (sqlite3_open_v2((folder / "Task_1.mdb").c_str(), &db, SQLITE_OPEN_READWRITE, "unix") !=
        SQLITE_OK) {
        recovered.integrity = sqlite3_errmsg(db);
        sqlite3_close(db);
        return recovered;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        recovered.integrity = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    if (Number(db, "select count(*) from sqlite_master where name = 'data'") == 1) {
        recovered.records = Number(db, "select count(*) from data");
        recovered.distinctRecords = Number(db, "select count(distinct 标题1) from data");
    }
    recovered.counted = Number(db, "select ifnull(sum(vCount), 0) from urls");
    sqlite3_close(db);
    return recovered;
}

class PowerLossRunTest : public ::testing::Test {
protected:
    // The record count the window had been told of before this moment: each count's line is
    // handled after its commit.
    long long CommittedBefore(const TeamHarness& harness, Clock::time_point moment) const {
        long long committed = 0;
        for (std::size_t i = 0; i < harness.lines.size(); ++i) {
            const std::vector<std::string> fields = SplitText(harness.lines[i], "|");
            if (harness.lineTimes[i] < moment && fields.size() >= 4 &&
                fields[2] == std::to_string(LineCode::RecordCount)) {
                committed = std::max(committed, std::stoll(fields[3]));
            }
        }
        return committed;
    }

    ShimVfs vfs; // before anything opens a database
    LoopbackSite site{SlowDetailPages(PerPage), DetailDelayMs};
    TestApp app;
    std::filesystem::path scratch = app.Dir() / "images";
};

TEST_F(PowerLossRunTest, EveryLossKeepsWhatWasCommittedASecondBeforeAndEachRecordOnce) {
    const std::string id =
        app.AddTask(TestApp::DetailTask(site.Base(), "1", std::to_string(Pages)));
    const std::string dataFolder = app.AppPath() + "data/";
    std::mutex imagesMutex;
    std::vector<LossImage> images;
    vfs.OnSync([&] {
        LossImage image{Clock::now(), vfs.Durable(), true};
        std::lock_guard lock(imagesMutex);
        images.push_back(std::move(image));
    });
    std::atomic<bool> running{true};
    std::thread randomLosses([&] {
        std::mt19937 random(37);
        std::uniform_int_distribution<int> pause(30, 400);
        while (running.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            LossImage image{Clock::now(), vfs.Durable(), false};
            std::lock_guard lock(imagesMutex);
            images.push_back(std::move(image));
        }
    });
    {
        TeamHarness harness(app, 5, 2);
        harness.Add(id);
        harness.team.Start(id);
        const bool settled = harness.WaitSettled({id});
        running.store(false);
        randomLosses.join();
        ASSERT_TRUE(settled);
        ASSERT_EQ(app.SortedTitles(id).size(), std::size_t(Pages * PerPage));
        vfs.OnSync({});

        std::lock_guard lock(imagesMutex);
        int atSyncs = 0;
        int holdingRecords = 0;
        int withDatabase = 0;
        for (std::size_t i = 0; i < images.size(); ++i) {
            const LossImage& image = images[i];
            if (!image.files.contains(dataFolder + "Task_" + id + ".mdb")) {
                continue; // lost before the result database was made
            }
            ++withDatabase;
            atSyncs += image.atSync ? 1 : 0;
            const Recovered recovered = Recover(image.files, scratch / std::to_string(i));
            const long long required = CommittedBefore(harness, image.at - 1s);
            SCOPED_TRACE("image " + std::to_string(i) + (image.atSync ? " at a sync" : ""));
            EXPECT_EQ(recovered.integrity, "ok");
            EXPECT_EQ(recovered.records, recovered.distinctRecords);
            EXPECT_EQ(recovered.records, recovered.counted); // nothing counted that is not stored
            EXPECT_GE(recovered.records, required);
            holdingRecords += recovered.records > 0 && recovered.records < Pages * PerPage;
        }
        EXPECT_GE(withDatabase, static_cast<int>(images.size()) / 2);
        // The run lasted a few seconds with a sync every quarter of one.
        EXPECT_GE(atSyncs, 6);
        EXPECT_GE(holdingRecords, 3);
    }

    // A run resumed after a loss in the middle of the gathering stores what the loss took, and
    // nothing twice.
    const LossImage* middle = nullptr;
    for (const LossImage& image : images) {
        if (!image.files.contains(dataFolder + "Task_" + id + ".mdb")) {
            continue;
        }
        const long long records = Recover(image.files, scratch / "middle").records;
        if (records > Pages * PerPage / 4 && records < Pages * PerPage * 3 / 4) {
            middle = &image;
            break;
        }
    }
    ASSERT_NE(middle, nullptr);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(dataFolder + "Task_" + id + ".mdb" + suffix);
    }
    ShimVfs::WriteImage(middle->files, dataFolder);
    TeamHarness again(app, 5, 2);
    again.Add(id);
    again.team.Start(id);
    ASSERT_TRUE(again.WaitSettled({id}));
    std::vector<std::string> expected;
    for (int page = 1; page <= Pages; ++page) {
        for (int record = 1; record <= PerPage; ++record) {
            expected.push_back(RecordTitle(page, record));
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(app.SortedTitles(id), expected);
    EXPECT_EQ(app.Rows(id, "select sum(vCount) from urls")[0][0], std::to_string(Pages * PerPage));
}

} // namespace
} // namespace tarvik::test
