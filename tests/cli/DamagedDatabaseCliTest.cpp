// Damaged databases are kept and said: a truncated or overwritten Task_N.mdb is renamed aside
// before the run refuses, `recover` saves its readable rows, and a damaged main.mdb is never
// written to.
#include "CliProcess.h"
#include "RecordPages.h"
#include "ResultDatabase.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace tarvik::test {
namespace {

constexpr int Pages = 12;
constexpr int Records = Pages * RecordsPerPage;

struct Damage {
    const char* name;
    const char* reason; // how the refusal names it
    std::function<void(const std::filesystem::path&)> apply;
    bool everyRowReadable; // only the header is lost: every row comes back
};

void Truncate(const std::filesystem::path& file) {
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2 + 100);
}

void OverwriteHeader(const std::filesystem::path& file) {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.write(std::string(100, 'X').data(), 100);
}

class DamagedResultTest : public ::testing::TestWithParam<Damage> {
protected:
    CliResult Cli(const std::vector<std::string>& args) {
        return CliProcess::Run(app.Dir().string(), args);
    }
    LoopbackSite site{RecordPages()};
    TestApp app;
};

TEST_P(DamagedResultTest, IsKeptUnderANewNameSaidAndRecovered) {
    const Damage& damage = GetParam();
    const std::string id = app.AddTask(TestApp::ListTask(site.Base(), "1", std::to_string(Pages)));
    ASSERT_EQ(Cli({"run", id}).exitCode, 0);
    const std::filesystem::path file = ResultDatabase::FilePath(app.AppPath(), id);
    ASSERT_FALSE(std::filesystem::exists(file.string() + "-wal")); // all in the file itself
    damage.apply(file);
    const std::string damagedBytes = ReadFile(file);
    const int hits = site.TotalHits();

    const CliResult refused = Cli({"run", id});
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    const std::string kept = "Task_" + id + ".damaged1.mdb";
    EXPECT_NE(refused.err.find("tarvik-cli: 任务 " + id + " 的数据库文件已损坏（" + damage.reason),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("），已改名保存为 " + kept + "；可用“tarvik-cli recover " + id),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("任务完成"), std::string::npos);
    EXPECT_EQ(site.TotalHits(), hits); // nothing fetched, nothing written
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(ReadFile(file.parent_path() / kept), damagedBytes);

    const CliResult recovered = Cli({"recover", id});
    EXPECT_EQ(recovered.exitCode, 0) << recovered.err;
    EXPECT_NE(recovered.out.find("已从 " + kept + " 取回 "), std::string::npos) << recovered.out;
    EXPECT_NE(recovered.out.find("保存为 Task_" + id + ".mdb。"), std::string::npos)
        << recovered.out;
    EXPECT_EQ(ReadFile(file.parent_path() / kept), damagedBytes); // the source is never written
    const auto rows = app.Rows(id, "select * from data");
    if (damage.everyRowReadable) {
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(Records));
        EXPECT_NE(recovered.out.find("data " + std::to_string(Records) + " 行"), std::string::npos)
            << recovered.out;
    } else {
        EXPECT_GT(rows.size(), 0u) << recovered.out;
        EXPECT_LE(rows.size(), static_cast<std::size_t>(Records));
    }
    // The recovered database is the task's again: the next run goes on from it.
    const CliResult resumed = Cli({"run", id});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(resumed.err.find("已损坏"), std::string::npos) << resumed.err;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedResultTest,
    ::testing::Values(Damage{"Truncated", "文件被截断：应有 ", Truncate, false},
                      Damage{"GarbageHeader", "文件头不是 SQLite 3 数据库的文件头", OverwriteHeader,
                             true}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(DamagedDatabaseCliTest, RecoverWithoutADamagedFileSaysSo) {
    TestApp app;
    const CliResult result = CliProcess::Run(app.Dir().string(), {"recover", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("任务 1 没有损坏的数据库文件可以恢复"), std::string::npos)
        << result.err;
    EXPECT_EQ(CliProcess::Run(app.Dir().string(), {"recover", "--help"}).exitCode, 0);
}

struct MainDamage {
    const char* name;
    std::function<void(const std::filesystem::path&)> apply;
};

class DamagedMainTest : public ::testing::TestWithParam<MainDamage> {};

TEST_P(DamagedMainTest, IsSaidWithItsPathAndNeverWritten) {
    TestApp app;
    const std::filesystem::path main = app.Dir() / "data" / "main.mdb";
    GetParam().apply(main);
    const std::string bytes = ReadFile(main);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, {"run", "1"}, {"due"}}) {
        const CliResult result = CliProcess::Run(app.Dir().string(), command);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("tarvik-cli: 系统数据库被破坏，请重新安装本程序！（" +
                                  main.string() + "："),
                  std::string::npos)
            << result.err;
    }
    EXPECT_EQ(ReadFile(main), bytes);
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(std::filesystem::exists(main.string() + journal)) << journal;
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedMainTest,
                         ::testing::Values(MainDamage{"Empty",
                                                      [](const std::filesystem::path& file) {
                                                          std::filesystem::resize_file(file, 0);
                                                      }},
                                           MainDamage{"GarbageHeader", OverwriteHeader},
                                           MainDamage{"Truncated", Truncate}),
                         [](const ::testing::TestParamInfo<MainDamage>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tarvik::test
