// The claims of a task's pages on a throwaway server: a page is one worker's while its lease
// runs, and a batch whose claim went to another worker fails at its commit and stores nothing.
#include "PageClaims.h"
#include "ConnectionText.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "PgServer.h"
#include "ServerSchema.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

constexpr const char* Page = "http://a/1.htm";
constexpr const char* NextPage = "http://a/2.htm";

class PageClaimsTest : public testing::Test {
protected:
    void SetUp() override {
        m_url = test::PgServer::Shared().NewDatabase();
        m_first = Worker();
        ServerSchema::CreateTaskTables(*m_first, m_fixture.AppPath(),
                                       "Create Table data(ID counter, [标题1] Memo)");
        PageClaims::EnsureColumns(*m_first);
        m_first->Execute("Insert Into urls (url, aCount, vCount) Values (?, 2, 0)",
                         {DbValue(Page)});
        m_second = Worker();
    }
    // A worker's own connection to task 7's tables.
    std::unique_ptr<DbConnection> Worker() {
        auto connection = DbConnection::Create(ConnectionText::MakeServer(m_url, "7"));
        connection->Open();
        return connection;
    }
    // A batch of one record of the page in its own transaction, ending the page and claiming
    // the next one into ahead; whether it committed.
    static bool StoreBatch(DbConnection& worker, PageClaims& claims, const std::string& owner,
                           std::optional<ClaimedPage>& ahead) {
        DbTransaction transaction(worker);
        worker.Send("Insert Into data ([标题1]) Values (?)", {DbValue(owner)});
        worker.Send("Update urls set vCount = vCount + 1 where url = ?", {DbValue(Page)});
        claims.Renew(owner, Page, true);
        claims.ClaimWith(owner, [&ahead](ClaimedPage page) { ahead = std::move(page); });
        try {
            transaction.Commit();
            return true;
        } catch (const DbError&) {
            return false;
        }
    }

    test::TempInstallation m_fixture;
    std::string m_url;
    std::unique_ptr<DbConnection> m_first;
    std::unique_ptr<DbConnection> m_second;
};

TEST_F(PageClaimsTest, AClaimHeldIsSkippedAndALostOneStoresNothing) {
    PageClaims held(*m_first, 60);
    PageClaims other(*m_second, 60);
    ASSERT_TRUE(held.Claim("p/1").has_value());
    EXPECT_FALSE(other.Claim("p/2").has_value()); // the page is p/1's while its lease runs
    EXPECT_TRUE(held.Holds("p/1", Page));
    EXPECT_FALSE(held.Holds("p/2", Page));

    held.Release("p/");
    PageClaims runOut(*m_first, -1); // a lease that has already ended
    const auto first = runOut.Claim("p/1");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->url, Page);
    const auto second = other.Claim("p/2"); // taken over at once
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->visited, 0);

    m_first->Execute("Insert Into urls (url, aCount, vCount) Values (?, 1, 0)",
                     {DbValue(NextPage)});
    std::optional<ClaimedPage> ahead;
    EXPECT_FALSE(StoreBatch(*m_first, runOut, "p/1", ahead));
    EXPECT_FALSE(runOut.Holds("p/1", Page));
    EXPECT_FALSE(ahead.has_value()); // nor was the next page claimed
    EXPECT_EQ(test::Column(*m_second, "Select count(*) From data"), "0");
    EXPECT_TRUE(StoreBatch(*m_second, other, "p/2", ahead));
    EXPECT_EQ(test::Column(*m_first, "Select [标题1] From data"), "p/2");
    EXPECT_TRUE(m_first->HasRow("Select 1 From urls where url = ? and vCount = 1 and done = 1",
                                {DbValue(Page)}));
    EXPECT_FALSE(other.Holds("p/2", Page)); // done: nobody's any more
    ASSERT_TRUE(ahead.has_value());
    EXPECT_EQ(ahead->url, NextPage);
    EXPECT_TRUE(other.Holds("p/2", NextPage));
    EXPECT_FALSE(runOut.Claim("p/1").has_value());
    EXPECT_FALSE(StoreBatch(*m_first, runOut, "p/3", ahead)); // nor after it is done
}

} // namespace
} // namespace tarvik
