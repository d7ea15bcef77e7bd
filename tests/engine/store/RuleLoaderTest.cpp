// Loading a task's rule tree into the flat list: pre-order, ascending siblings, GBK texts.
#include "RuleLoader.h"
#include "CodePage.h"
#include "DbError.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Rules of task 1: 5, 9, 7 at the top. Task 2: page rule 10 with 11 and 12, then 13; 15 hangs
// below a missing rule. Task 3: rule 14 names rule 10 of task 2 as its parent.
class RuleLoaderTest : public testing::Test {
protected:
    // Task 1's rules go in out of id order and rule 12 before 11, so any order seen comes from the
    // loader; rule 15's parent 99 has no row, and rule 14's parent belongs to task 2.
    void SetUp() override {
        m_db->Execute("Insert Into rules (id, tid, fid, rType, rName) Values "
                      "(5, 1, 0, 0, 'a'), (9, 1, 0, 0, 'c'), (7, 1, 0, 0, 'b'), "
                      "(10, 2, 0, 1, '@'), (12, 2, 10, 2, 'y'), (11, 2, 10, 0, 'x'), "
                      "(13, 2, 0, 3, 'z'), (15, 2, 99, 0, 'lost'), (14, 3, 10, 0, 'foreign')");
    }

    // The loaded ids in list order, joined by commas.
    std::string Ids(const RuleList& list) {
        std::string ids;
        for (int i = 0; i < list.Count(); ++i) {
            ids += (i ? "," : "") + list.Id(i);
        }
        return ids;
    }

    test::TempInstallation m_fixture;
    // Declared after m_fixture, so the installation exists before this connection opens and
    // outlives it.
    std::unique_ptr<DbConnection> m_db = m_fixture.ConnectMain();
};

TEST_F(RuleLoaderTest, SiblingsLoadByAscendingId) {
    RuleList list;
    RuleLoader::LoadRuleTree(*m_db, list, "1", "0");
    EXPECT_EQ(Ids(list), "5,7,9");
}

TEST_F(RuleLoaderTest, EachRuleComesBeforeItsSubtree) {
    RuleList list;
    RuleLoader::LoadRuleTree(*m_db, list, "2", "0");
    // Pre-order: page rule 10, its children 11 and 12 by id, then 13; the orphan 15 is absent.
    ASSERT_EQ(Ids(list), "10,11,12,13");
    const char* fids[] = {"0", "10", "10", "0"};
    const std::int32_t types[] = {RuleType::Page, RuleType::Data, RuleType::Fixed, RuleType::Key};
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Rule(i).Node().fid, fids[i]);
        EXPECT_EQ(list.Rule(i).Node().rType, types[i]);
        EXPECT_EQ(list.Rule(i).Node().value, "");
    }
}

TEST_F(RuleLoaderTest, RulesOfOtherTasksAndOrphansAreNotLoaded) {
    RuleList list;
    // Task 3's only rule hangs below rule 10, not below 0, so starting from 0 loads nothing.
    RuleLoader::LoadRuleTree(*m_db, list, "3", "0");
    EXPECT_TRUE(list.Empty());
    RuleLoader::LoadRuleTree(*m_db, list, "4", "0");
    EXPECT_TRUE(list.Empty());
    // LoadRule with an id that has no row leaves the list empty.
    RuleLoader::LoadRule(*m_db, list, "404");
    EXPECT_TRUE(list.Empty());
}

TEST_F(RuleLoaderTest, TextsBecomeGbkAndNullsEmpty) {
    m_db->Execute("Insert Into rules (id, tid, fid, rType, rName, rlBegin, rlEnd, bExt, eExt, "
                  "dHtml, kHtml, repChar, repText, bUrl, bThunder) Values (20, 5, 0, 0, '标题', "
                  "'<b>', '</b>', '前', '后', '[script]', 'p|br', '', 'a□b$x|', True, False)");
    // A row with only its ids: every text reads empty and bUrl false.
    m_db->Execute("Insert Into rules (id, tid, fid) Values (21, 5, 0)");
    RuleList list;
    RuleLoader::LoadRuleTree(*m_db, list, "5", "0");
    ASSERT_EQ(list.Count(), 2);
    const RlTNode& node = list.Rule(0).Node();
    // Chinese texts come back in GB18030, while the ASCII texts are unchanged.
    EXPECT_EQ(node.rName, Utf8ToGb18030("标题"));
    EXPECT_EQ(node.rlBegin, "<b>");
    EXPECT_EQ(node.rlEnd, "</b>");
    EXPECT_EQ(node.bExt, Utf8ToGb18030("前"));
    EXPECT_EQ(node.eExt, Utf8ToGb18030("后"));
    EXPECT_EQ(node.dHtml, "[script]");
    EXPECT_EQ(node.kHtml, "p|br");
    EXPECT_EQ(node.repText, "a\xA1\xF5"
                            "b$x|");
    EXPECT_TRUE(node.bUrl);
    EXPECT_FALSE(node.bThunder);
    const RlTNode& empty = list.Rule(1).Node();
    EXPECT_EQ(empty.rName + empty.rlBegin + empty.repText + empty.dHtml, "");
    EXPECT_FALSE(empty.bUrl);
}

TEST_F(RuleLoaderTest, ErrorsPropagateAndKeepWhatWasLoaded) {
    RuleList list;
    // This task id text makes the query throw DbError, and nothing is loaded.
    EXPECT_THROW(RuleLoader::LoadRuleTree(*m_db, list, "1 or 1=1", "0"), DbError);
    RuleLoader::LoadRule(*m_db, list, "5");
    m_db->Execute("Drop Table rules");
    EXPECT_THROW(RuleLoader::LoadRuleTree(*m_db, list, "1", "0"), DbError);
    // The rule loaded before the failure stays: a failing load does not clear the list.
    EXPECT_EQ(Ids(list), "5");
}

} // namespace
} // namespace tarvik
