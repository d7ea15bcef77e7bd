// The task list's figures of many tasks on a throwaway PostgreSQL server, read together, and what
// the window does with a task's tables besides: reads them as records and drops them.
#include "ServerFigures.h"
#include "ConnectionText.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "FailedPages.h"
#include "PgServer.h"
#include "ResultDatabase.h"
#include "ResultRecords.h"
#include "ServerSchema.h"
#include "TConn.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// The task's data table is written in the Access dialect, with counter, Memo and a bracketed name,
// which is the form CreateTaskTables is given here.
constexpr const char* DataTable = "Create Table data(ID counter, [标题1] Memo)";

class ServerFiguresTest : public testing::Test {
protected:
    // Each test gets a new database on the shared server, so the tasks of one test never show up
    // in another. The main connection is opened on that database.
    void SetUp() override {
        m_url = test::PgServer::Shared().NewDatabase();
        m_conn = std::make_unique<TConn>(m_fixture.AppPath(), m_url);
        m_conn->Open();
    }
    // A task's tables with pages of these (aCount, vCount) and this many records.
    void MakeTask(const std::string& id, const std::vector<std::pair<int, int>>& pages,
                  int records) {
        // Each task is reached through its own connection text, built from the server URL and the
        // task id.
        const auto task = DbConnection::Create(ConnectionText::MakeServer(m_url, id));
        ServerSchema::CreateTaskTables(*task, m_fixture.AppPath(), DataTable);
        int n = 0;
        // Each pair becomes one urls row holding that aCount and vCount. The URLs are numbered
        // from 1 so that every row has a different URL.
        for (const auto& [expected, visited] : pages) {
            task->Insert("urls", {{"url", DbValue("http://a/" + std::to_string(++n))},
                                  {"aCount", DbValue(expected)},
                                  {"vCount", DbValue(visited)}});
        }
        for (int i = 0; i < records; ++i) {
            task->Insert("data", {{"标题1", DbValue("记录" + std::to_string(i))}});
        }
    }
    DbConnection& Main() { return m_conn->sConn(); }

    test::TempInstallation m_fixture;
    std::string m_url;
    std::unique_ptr<TConn> m_conn;
};

// Reading all tasks at once must give, for every id, the same records and progress that the
// per-task ResultDatabase functions give. Task 7 shows the arithmetic: counts 4+4 give expected 8,
// visits 1+3 give visited 4, and 4/8 is "50.00".
TEST_F(ServerFiguresTest, EveryTaskIsReadAsEachAloneWouldBe) {
    MakeTask("7", {{4, 1}, {4, 3}}, 3);
    MakeTask("9", {}, 0);
    MakeTask("10", {{3, 3}}, 1200);
    // Not finished, so never "100.00": a page visited past its count, a page in the ledger.
    MakeTask("11", {{2, 3}}, 3);
    MakeTask("12", {{3, 3}}, 3);
    FailedPage lost;
    lost.url = "http://a/lost";
    lost.reason = "HTTP 503";
    FailedPages::Record(*DbConnection::Create(ConnectionText::MakeServer(m_url, "12")), lost);
    // Id 8 was never created. It still gets an entry, which is why the map's size equals the id
    // count, and its progress is NoProgress.
    const std::vector<std::string> ids = {"7", "8", "9", "10", "11", "12"};
    const auto figures = ServerFigures::Read(Main(), ids);
    ASSERT_EQ(figures.size(), ids.size());
    for (const std::string& id : ids) {
        EXPECT_EQ(figures.at(id).records,
                  ResultDatabase::CountTaskRecords(m_fixture.AppPath(), id, m_url))
            << id;
        EXPECT_EQ(figures.at(id).progress,
                  ResultDatabase::TaskProgressText(m_fixture.AppPath(), id, m_url))
            << id;
    }
    EXPECT_EQ(figures.at("7").records, 3);
    EXPECT_EQ(figures.at("7").progress, "50.00");
    EXPECT_EQ(figures.at("7").expected, 8);
    EXPECT_EQ(figures.at("7").visited, 4);
    EXPECT_EQ(figures.at("8").progress, ResultDatabase::NoProgress); // no tables at all
    EXPECT_EQ(figures.at("10").records, 1200);
    EXPECT_EQ(figures.at("10").progress, "100.00");
    EXPECT_EQ(figures.at("11").progress, "99.99");
    EXPECT_EQ(figures.at("12").progress, "99.99");
    // An empty id list yields an empty map.
    EXPECT_TRUE(ServerFigures::Read(Main(), {}).empty());
    // The task list reads inside its listing's transaction, which goes on afterwards.
    DbTransaction listing(Main());
    EXPECT_EQ(ServerFigures::Read(Main(), {"7"}).at("7").records, 3);
    // A further statement runs on the same connection after Read, and the Commit below succeeds,
    // so Read leaves the open transaction usable.
    EXPECT_EQ(test::Column(Main(), "Select count(*) From tasklib"), "0");
    listing.Commit();
}

// The bad id carries a statement in its text and is refused with DbError. The later read finds
// task 7 whole, with its one record.
TEST_F(ServerFiguresTest, AnIdThatIsNoNumberIsRefusedBeforeAnyStatement) {
    MakeTask("7", {{1, 1}}, 1);
    EXPECT_THROW(ServerFigures::Read(Main(), {"7", "7_data; drop table task_7_data"}), DbError);
    EXPECT_EQ(ServerFigures::Read(Main(), {"7"}).at("7").records, 1);
}

TEST_F(ServerFiguresTest, DeletingATaskDropsItsTablesOnly) {
    MakeTask("7", {{1, 1}}, 2);
    MakeTask("8", {{1, 1}}, 2);
    // Deleting task 7 drops only that task's tables. Task 8 keeps its records and the main tables
    // stay.
    ResultDatabase::Delete(m_fixture.AppPath(), "7", m_url);
    EXPECT_FALSE(ResultDatabase::Exists(m_fixture.AppPath(), "7", m_url));
    EXPECT_TRUE(ResultDatabase::Exists(m_fixture.AppPath(), "8", m_url));
    // Task 7 no longer has tables, yet Read still answers for it alongside task 8.
    EXPECT_EQ(ServerFigures::Read(Main(), {"7", "8"}).at("8").records, 2);
    EXPECT_FALSE(Main().TableNames().empty());               // the main tables stay
    // This second delete must not throw: with the tables already gone there is nothing left to
    // drop.
    ResultDatabase::Delete(m_fixture.AppPath(), "7", m_url); // nothing left to drop
}

TEST_F(ServerFiguresTest, RecordsOpenByAServerTextInPlaceOfAPath) {
    MakeTask("7", {{1, 1}}, 4);
    // ResultRecords opens from a server connection text just as it would from a file path.
    ResultRecords records(ResultDatabase::ConnectionTextOf(m_fixture.AppPath(), "7", m_url),
                          m_fixture.AppPath());
    EXPECT_EQ(records.Count(), 4);
    // The column created as ID comes back as "id", the case PostgreSQL gives an unquoted name. The
    // bracketed 标题1 keeps its text.
    EXPECT_EQ(records.Columns(), (std::vector<std::string>{"id", "标题1"}));
}

} // namespace
} // namespace tarvik
