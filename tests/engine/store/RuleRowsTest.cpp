// The one mapping between a `rules` row and RlTNode: every column of the table is mapped, texts
// come back as stored or in GBK, and levels, insertion and a task's deletion touch only the
// rules they name.
#include "RuleRows.h"
#include "CodePage.h"
#include "DbError.h"
#include "TConn.h"
#include "TaskFiles.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik {
namespace {

class RuleRowsTest : public testing::Test {
protected:
    // A rule with a different value in every field.
    static RlTNode FullRecord() {
        // Every field differs from its default, so a column left out or mapped to the wrong field
        // changes the compared text.
        RlTNode record;
        record.rType = RuleType::Key;
        // Texts are UTF-8 source literals, which the Texts::Gbk readers must convert.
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
        record.bEntity = true;
        record.bTrim = true;
        record.rlSelType = 2;
        record.rlSelector = "//a[contains(@href, '详情')]";
        return record;
    }

    // Puts every field on one line, flags as letters in upper case when set, so one comparison
    // covers the whole record.
    static std::string Texts(const RlTNode& r) {
        return std::to_string(r.rType) + "|" + r.rName + "|" + r.rlBegin + "|" + r.rlEnd + "|" +
               r.bExt + "|" + r.eExt + "|" + r.dHtml + "|" + r.kHtml + "|" + r.repChar + "|" +
               r.repText + "|" + (r.bUrl ? "U" : "u") + (r.bThunder ? "T" : "t") +
               (r.bEntity ? "E" : "e") + (r.bTrim ? "W" : "w") + "|" + r.fid + "|" +
               std::to_string(r.rlSelType) + "|" + r.rlSelector;
    }

    test::TempInstallation m_fixture;
    // Opened after m_fixture is built and closed before it is torn down, by the order of
    // declaration.
    std::unique_ptr<DbConnection> m_db = m_fixture.ConnectMain();
};

TEST_F(RuleRowsTest, EveryRuleColumnIsMapped) {
    // Only id, tid and fid are given; the other columns take whatever the table gives.
    m_db->Execute("Insert Into rules (id, tid, fid) Values (1, 1, 0)");
    const auto row = RuleRows::OpenRule(*m_db, "1");
    DbConnection::ColumnValues values;
    // AppendColumns adds a column and value pair for each column it maps from the row.
    RuleRows::AppendColumns(*row, values);
    std::vector<std::string> mapped;
    for (const auto& [column, value] : values) {
        mapped.push_back(column);
    }
    std::vector<std::string> table;
    for (const std::string& column : m_db->ColumnNames("rules")) {
        // id, tid and fid are left out, as AppendColumns does not give them.
        if (column != "id" && column != "tid" && column != "fid") {
            table.push_back(column);
        }
    }
    // Both sides are sorted because only the set of names matters.
    std::sort(mapped.begin(), mapped.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(mapped, table);
}

TEST_F(RuleRowsTest, InsertedRecordReadsBackAsStoredOrInGbk) {
    const RlTNode record = FullRecord();
    // Insert takes the record, its parent id (0 for the top) and the task id, and returns the new
    // row's id.
    const std::int64_t page = RuleRows::Insert(*m_db, record, 0, 4);
    const std::int64_t child = RuleRows::Insert(*m_db, RlTNode{}, page, 4);
    // The child, inserted right after, takes the next id.
    EXPECT_EQ(child, page + 1);

    const auto top = RuleRows::Level(*m_db, "4", "0", RuleRows::Texts::Utf8);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].first, std::to_string(page));
    RlTNode expected = record;
    // The fid read back is the parent given to Insert.
    expected.fid = "0";
    EXPECT_EQ(Texts(top[0].second), Texts(expected));

    // Level with Texts::Gbk converts the texts; Texts::Utf8 gives them as stored.
    const auto gbk = RuleRows::Level(*m_db, "4", "0", RuleRows::Texts::Gbk);
    EXPECT_EQ(gbk[0].second.rName, Utf8ToGb18030("标题"));
    EXPECT_EQ(gbk[0].second.repChar, "\xA1\xF5");
    EXPECT_EQ(gbk[0].second.rlSelector, Utf8ToGb18030(record.rlSelector));

    const auto below = RuleRows::Level(*m_db, "4", std::to_string(page), RuleRows::Texts::Utf8);
    ASSERT_EQ(below.size(), 1u);
    // A default record reads back with every text empty, every flag off, and type and selector
    // type 0.
    EXPECT_EQ(Texts(below[0].second), "0||||||||||utew|" + std::to_string(page) + "|0|");
}

TEST_F(RuleRowsTest, LevelsAndDeletionStayWithinTheirTask) {
    // Rule 6 hangs below 5 in task 1, rule 8 has no task, and the ids go in out of order.
    m_db->Execute("Insert Into rules (id, tid, fid, rName) Values (9, 1, 0, 'c'), "
                  "(5, 1, 0, 'a'), (6, 1, 5, 'b'), (7, 2, 0, 'x'), (8, Null, 0, 'file')");
    const auto names = [](std::unique_ptr<DbQuery> level) {
        std::string text;
        for (; !level->Eof(); level->Next()) {
            text += level->Text("rName");
        }
        return text;
    };
    // Only task 1's top rules, by ascending id: 5 (a), then 9 (c).
    EXPECT_EQ(names(RuleRows::OpenLevel(*m_db, "1", "0")), "ac");
    EXPECT_EQ(names(RuleRows::OpenLevel(*m_db, "1", "5")), "b");
    // Every task's top rules, the one with a NULL task included, by id: 5, 7, 8, 9.
    EXPECT_EQ(names(RuleRows::OpenLevelOfAnyTask(*m_db, "0")), "axfilec");
    // Neither this task id text nor an empty parent id is accepted; both throw DbError.
    EXPECT_THROW(RuleRows::OpenLevel(*m_db, "1 or 1=1", "0"), DbError);
    EXPECT_THROW(RuleRows::OpenLevelOfAnyTask(*m_db, ""), DbError);

    // DeleteTaskRules removes all of task 1's rules, child 6 included, and leaves task 2's rule
    // and the one with no task.
    RuleRows::DeleteTaskRules(*m_db, "1");
    EXPECT_EQ(test::Column(*m_db, "Select id From rules order by id"), "7,8");
    EXPECT_TRUE(RuleRows::OpenRule(*m_db, "5")->Eof());
}

// Files written before the entity and blank switches and the selector columns: a main database,
// a task file and the task file template. Each opens, gains the columns with 0 (empty) in every
// row, and its rules keep both switches off and cut by markers; a rule that has them set keeps
// them through save, open and copy.
class OlderRuleFilesTest : public testing::Test {
protected:
    // The file as an earlier version made it.
    void WithoutColumns(const std::string& path) {
        // Drops the four later columns from the rules table of the file at path.
        const auto file = m_fixture.Connect(path);
        for (const char* column : LaterColumns) {
            file->Execute(std::string("ALTER TABLE rules DROP COLUMN ") + column);
        }
    }
    static constexpr const char* LaterColumns[] = {"bEntity", "bTrim", "rlSelType", "rlSelector"};
    // ifnull is needed because || with a NULL selector makes the whole text NULL; a:000 reads as
    // both switches off, selector type 0 and no selector.
    static constexpr const char* FlagsColumn =
        "rName||':'||bEntity||bTrim||rlSelType||ifnull(rlSelector, '')";
    // where is an optional clause such as a task filter, and rows come in id order.
    static std::string Flags(DbConnection& db, const std::string& where = {}) {
        return test::Column(db, std::string("Select ") + FlagsColumn + " From rules " + where +
                                    " order by id");
    }

    test::TempInstallation m_fixture;
};

TEST_F(OlderRuleFilesTest, AMainDatabaseOpensAndGainsTheColumnsOff) {
    const std::string mainFile = m_fixture.DataFile("main.mdb");
    WithoutColumns(mainFile);
    m_fixture.Connect(mainFile)->Execute(
        "Insert Into rules (id, tid, fid, rType, rName, bUrl) Values (1, 4, 0, 0, 'a', 1)");
    // Opening through TConn adds the columns and fills the existing row with 0.
    TConn conn(m_fixture.AppPath());
    conn.Open();
    EXPECT_EQ(Flags(conn.sConn()), "a:000");
    const auto level = RuleRows::Level(conn.sConn(), "4", "0", RuleRows::Texts::Gbk);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_TRUE(level[0].second.bUrl);
    EXPECT_FALSE(level[0].second.bEntity || level[0].second.bTrim);
    EXPECT_EQ(level[0].second.rlSelType, 0);
    conn.Open(); // a second opening finds them there
    EXPECT_EQ(Flags(conn.sConn()), "a:000");
}

TEST_F(OlderRuleFilesTest, RowsWithoutTheColumnsReadWithBothOff) {
    const std::string mainFile = m_fixture.DataFile("main.mdb");
    WithoutColumns(mainFile);
    const auto old = m_fixture.Connect(mainFile);
    old->Execute("Insert Into rules (id, tid, fid, rType, rName) Values (1, 4, 0, 0, 'a')");
    // Read straight from the older file, without TConn adding the columns.
    const auto row = RuleRows::OpenRule(*old, "1");
    const RlTNode record = RuleRows::Record(*row, RuleRows::Texts::Utf8);
    EXPECT_FALSE(record.bEntity || record.bTrim);
    EXPECT_EQ(record.rlSelType, 0);
    EXPECT_EQ(record.rlSelector, "");
    DbConnection::ColumnValues values;
    // The pairs must name none of the columns the file lacks.
    RuleRows::AppendColumns(*row, values);
    for (const auto& [column, value] : values) {
        for (const char* later : LaterColumns) {
            EXPECT_NE(column, later);
        }
    }
}

TEST_F(OlderRuleFilesTest, TaskFilesInBothDirections) {
    const auto main = m_fixture.ConnectMain();
    main->Execute("Insert Into tasklib (id, name, dUrl) Values (4, '任务', 'http://h/')");
    // Three rules, each with its own switches, selector type and selector, the last selector NULL.
    main->Execute("Insert Into rules (id, tid, fid, rType, rName, bEntity, bTrim, rlSelType, "
                  "rlSelector) Values (10, 4, 0, 0, 'both', 1, 1, 1, 'li > a::attr(href)'), "
                  "(11, 4, 0, 0, 'trim', 0, 1, 2, '//b/text()'), "
                  "(12, 4, 0, 0, 'none', 0, 0, 0, Null)");

    // A file saved by an earlier version opens with its rules' switches off, and gains them.
    const std::string old = m_fixture.AppPath() + "old.tsk";
    ASSERT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *main, "4", old),
              TaskFiles::SaveResult::Saved);
    // Dropping the columns after saving makes the file look like one from before them.
    WithoutColumns(old);
    const std::string opened = TaskFiles::OpenTask(*main, old);
    // OpenTask returns the new task's id; its rules arrive with both switches off and no selector.
    EXPECT_EQ(Flags(*main, "where tid=" + opened), "both:000,trim:000,none:000");
    // The opened file itself has gained the columns, filled with 0.
    EXPECT_EQ(Flags(*m_fixture.Connect(old)), "both:000,trim:000,none:000");

    // Saving through a template from before the columns still carries the switches.
    WithoutColumns(TaskFiles::TemplatePath(m_fixture.AppPath()));
    // With the template lacking the columns, SaveTask must still write them into the new file.
    const std::string saved = m_fixture.AppPath() + "new.tsk";
    ASSERT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *main, "4", saved),
              TaskFiles::SaveResult::Saved);
    // Each rule's name, both switches, selector type and selector, as set in the main database.
    const std::string carried = "both:111li > a::attr(href),trim:012//b/text(),none:000";
    EXPECT_EQ(Flags(*m_fixture.Connect(saved)), carried);
    const std::string back = TaskFiles::OpenTask(*main, saved);
    const std::string copied = TaskFiles::CopyTask(*main, back, "副本");
    // Opening the saved file and copying that task both keep every rule's switches and selector.
    for (const std::string& id : {back, copied}) {
        EXPECT_EQ(Flags(*main, "where tid=" + id), carried);
    }
}

} // namespace
} // namespace tarvik
