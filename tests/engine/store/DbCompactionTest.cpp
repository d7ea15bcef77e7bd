// Compaction of a database file in place, and the files it must leave as they are: one in use
// by another connection or by a running task, a left-over ".bak" and a file that is no database.
#include "DbCompaction.h"
#include "ResultDatabase.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarvik {
namespace {

class DbCompactionTest : public testing::Test {
protected:
    test::TempInstallation m_fixture;
    std::string m_path = m_fixture.DataFile("main.mdb");
};

TEST_F(DbCompactionTest, FileShrinksInPlaceAndKeepsItsRows) {
    {
        const auto db = m_fixture.Connect(m_path);
        const std::string filler(4000, 'x');
        for (int i = 0; i < 100; ++i) {
            db->Insert("category", {{"name", filler}, {"fid", 0}});
        }
        db->Insert("category", {{"name", "留下"}, {"fid", 0}});
        db->Execute("Delete * From category where name = '" + filler + "'");
    }
    const auto before = std::filesystem::file_size(m_path);
    EXPECT_EQ(DbCompaction::Compact(m_path), DbCompaction::Result::Compacted);
    EXPECT_LT(std::filesystem::file_size(m_path), before);
    EXPECT_FALSE(std::filesystem::exists(m_path + DbCompaction::TempSuffix));
    const auto db = m_fixture.Connect(m_path);
    EXPECT_EQ(test::Column(*db, "Select name From category"), "留下");
}

TEST_F(DbCompactionTest, FilesInUseOrBlockedStayAsTheyAre) {
    enum class Cause { Predicate, LeftOverBak, NoDatabase, OpenConnection };
    for (const Cause cause :
         {Cause::Predicate, Cause::LeftOverBak, Cause::NoDatabase, Cause::OpenConnection}) {
        test::TempInstallation fixture;
        std::string path = fixture.DataFile("main.mdb");
        DbCompaction::InUsePredicate inUse;
        std::unique_ptr<ResultDatabase> running;
        switch (cause) {
        case Cause::Predicate:
            inUse = [&path](const std::string& file) { return DbCompaction::SameFile(file, path); };
            break;
        case Cause::LeftOverBak:
            std::ofstream(path + DbCompaction::TempSuffix) << "old copy";
            break;
        case Cause::NoDatabase:
            path = fixture.DataFile("notes.mdb");
            std::ofstream(path) << "this is no database, only text that is long enough to read";
            break;
        case Cause::OpenConnection:
            ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "7", RuleList()));
            running = std::make_unique<ResultDatabase>(fixture.AppPath(), "7");
            running->AppendUrl("http://127.0.0.1/p_1.htm", 2);
            path = ResultDatabase::FilePath(fixture.AppPath(), "7");
            break;
        }
        const std::string content = test::ReadFile(path);
        EXPECT_EQ(DbCompaction::Compact(path, inUse), DbCompaction::Result::InUse) << int(cause);
        EXPECT_EQ(test::ReadFile(path), content) << int(cause);
        EXPECT_EQ(std::filesystem::exists(path + DbCompaction::TempSuffix),
                  cause == Cause::LeftOverBak)
            << int(cause);
        if (running) {
            running->Close();
            EXPECT_EQ(DbCompaction::Compact(path), DbCompaction::Result::Compacted);
        }
    }
}

TEST_F(DbCompactionTest, SameFileComparesExistingFiles) {
    EXPECT_TRUE(DbCompaction::SameFile(m_path, m_fixture.AppPath() + "data/../data/main.mdb"));
    EXPECT_FALSE(DbCompaction::SameFile(m_path, m_fixture.DataFile("empty_db.mdb")));
    EXPECT_FALSE(DbCompaction::SameFile(m_path, m_fixture.DataFile("missing.mdb")));
}

} // namespace
} // namespace tarvik
