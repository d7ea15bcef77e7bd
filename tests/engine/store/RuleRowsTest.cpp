// The one mapping between a `rules` row and RlTNode: every column of the table is mapped, texts
// come back as stored or in GBK, and levels, insertion and a task's deletion touch only the
// rules they name.
#include "RuleRows.h"
#include "CodePage.h"
#include "DbError.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik {
namespace {

class RuleRowsTest : public testing::Test {
protected:
    // A rule with a different value in every field.
    static RlTNode FullRecord() {
        RlTNode record;
        record.rType = RuleType::Key;
        record.rName = "标题";
        record.rlBegin = "<h1>";
        record.rlEnd = "</h1>";
        record.bExt = "前";
        record.eExt = "后";
        record.dHtml = "script";
        record.kHtml = "p|br";
        record.repChar = "□";
        record.repText = "a$b|";
        record.bUrl = true;
        record.bThunder = true;
        return record;
    }

    static std::string Texts(const RlTNode& r) {
        return std::to_string(r.rType) + "|" + r.rName + "|" + r.rlBegin + "|" + r.rlEnd + "|" +
               r.bExt + "|" + r.eExt + "|" + r.dHtml + "|" + r.kHtml + "|" + r.repChar + "|" +
               r.repText + "|" + (r.bUrl ? "U" : "u") + (r.bThunder ? "T" : "t") + "|" + r.fid;
    }

    test::TempInstallation m_fixture;
    std::unique_ptr<DbConnection> m_db = m_fixture.ConnectMain();
};

TEST_F(RuleRowsTest, EveryRuleColumnIsMapped) {
    m_db->Execute("Insert Into rules (id, tid, fid) Values (1, 1, 0)");
    const auto row = RuleRows::OpenRule(*m_db, "1");
    DbConnection::ColumnValues values;
    RuleRows::AppendColumns(*row, values);
    std::vector<std::string> mapped;
    for (const auto& [column, value] : values) {
        mapped.push_back(column);
    }
    std::vector<std::string> table;
    for (const std::string& column : m_db->ColumnNames("rules")) {
        if (column != "id" && column != "tid" && column != "fid") {
            table.push_back(column);
        }
    }
    std::sort(mapped.begin(), mapped.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(mapped, table);
}

TEST_F(RuleRowsTest, InsertedRecordReadsBackAsStoredOrInGbk) {
    const RlTNode record = FullRecord();
    const std::int64_t page = RuleRows::Insert(*m_db, record, 0, 4);
    const std::int64_t child = RuleRows::Insert(*m_db, RlTNode{}, page, 4);
    EXPECT_EQ(child, page + 1);

    const auto top = RuleRows::Level(*m_db, "4", "0", RuleRows::Texts::Utf8);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].first, std::to_string(page));
    RlTNode expected = record;
    expected.fid = "0";
    EXPECT_EQ(Texts(top[0].second), Texts(expected));

    const auto gbk = RuleRows::Level(*m_db, "4", "0", RuleRows::Texts::Gbk);
    EXPECT_EQ(gbk[0].second.rName, Utf8ToGb18030("标题"));
    EXPECT_EQ(gbk[0].second.repChar, "\xA1\xF5");

    const auto below = RuleRows::Level(*m_db, "4", std::to_string(page), RuleRows::Texts::Utf8);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(Texts(below[0].second), "0||||||||||ut|" + std::to_string(page));
}

TEST_F(RuleRowsTest, LevelsAndDeletionStayWithinTheirTask) {
    m_db->Execute("Insert Into rules (id, tid, fid, rName) Values (9, 1, 0, 'c'), "
                  "(5, 1, 0, 'a'), (6, 1, 5, 'b'), (7, 2, 0, 'x'), (8, Null, 0, 'file')");
    const auto names = [](std::unique_ptr<DbQuery> level) {
        std::string text;
        for (; !level->Eof(); level->Next()) {
            text += level->Text("rName");
        }
        return text;
    };
    EXPECT_EQ(names(RuleRows::OpenLevel(*m_db, "1", "0")), "ac");
    EXPECT_EQ(names(RuleRows::OpenLevel(*m_db, "1", "5")), "b");
    EXPECT_EQ(names(RuleRows::OpenLevelOfAnyTask(*m_db, "0")), "axfilec");
    EXPECT_THROW(RuleRows::OpenLevel(*m_db, "1 or 1=1", "0"), DbError);
    EXPECT_THROW(RuleRows::OpenLevelOfAnyTask(*m_db, ""), DbError);

    RuleRows::DeleteTaskRules(*m_db, "1");
    EXPECT_EQ(test::Column(*m_db, "Select id From rules order by id"), "7,8");
    EXPECT_TRUE(RuleRows::OpenRule(*m_db, "5")->Eof());
}

} // namespace
} // namespace tarvik
