// The definition transfer within one database and through a task file, and category id lists;
// the main database on the SQLite file and on a PostgreSQL server alike.
#include "Conns.h"
#include "DbError.h"
#include "DbFile.h"
#include "PgServer.h"
#include "RuleLoader.h"
#include "TaskFiles.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik {
namespace {

constexpr const char* TempTaskName = "_VORANTE_TEMP_TASK_NAME_";
constexpr const char* TempRuleName = "_VORANTE_TEMP_RULE_NAME_";

// Task 4: page rule 10 with children 11 and 12, then data rule 13. Task 5 has rule 30.
class ConnsTest : public testing::TestWithParam<test::Backend> {
protected:
    void SetUp() override {
        m_main->Execute("Insert Into tasklib (id, name, cid, info, dUrl, dUrlb, dUrle, charset, "
                        "bFull, fDate, bDeleted) Values (4, '源任务', 3, '说明\r\n第二行', "
                        "'http://h/list_*.htm', '1', '3', 1, True, '2024/1/2 3:04:05', True), "
                        "(5, 'other', 0, '', '', '0', '0', 0, False, '', False)");
        m_main->Execute("Insert Into rules (id, tid, fid, rType, rName, rlBegin, rlEnd, bExt, "
                        "eExt, dHtml, kHtml, repChar, repText, bUrl, bThunder, bEntity, bTrim) "
                        "Values "
                        "(10, 4, 0, 1, '@', '<a href=\"', '\"', 'p', 's', '', '', '', '', 0, 0, "
                        "0, 0), "
                        "(11, 4, 10, 0, '标题', '<h1>', '</h1>', '', '', 'b', 'i', ';', "
                        "'a$b|', 1, 1, 1, 0), "
                        "(12, 4, 10, 2, '来源', 'fixed', '', '', '', '', '', '', '', 0, 0, 0, 0), "
                        "(13, 4, 0, 3, '内容', '<p>', '</p>', '', '', '', '', '', '', 1, 0, 0, 1), "
                        "(30, 5, 0, 0, 'x', '', '', '', '', '', '', '', '', 0, 0, 1, 1)");
    }

    // Every column of the task's rules in load order, ids and parent links left out.
    static std::string RuleTexts(DbConnection& db, const std::string& taskId) {
        RuleList list;
        RuleLoader::LoadRuleTree(db, list, taskId, "0");
        std::string texts;
        for (int i = 0; i < list.Count(); ++i) {
            const RlTNode& n = list.Rule(i).Node();
            texts += std::to_string(n.rType) + n.rName + n.rlBegin + n.rlEnd + n.bExt + n.eExt +
                     n.dHtml + n.kHtml + n.repChar + n.repText + (n.bUrl ? "U" : "u") +
                     (n.bThunder ? "T" : "t") + (n.bEntity ? "E" : "e") + (n.bTrim ? "W" : "w") +
                     ";";
        }
        return texts;
    }

    // The rows, and on SQLite the id numbering too (a server's never goes back, by design).
    std::string Dump(DbConnection& db) {
        return test::Column(db, "Select id||'|'||ifnull(name,'')||'|'||ifnull(cid||'','') From "
                                "tasklib order by id") +
               "/" +
               test::Column(db, "Select id||'|'||ifnull(tid||'','-')||'|'||fid||'|'||"
                                "ifnull(rName,'') From rules order by id") +
               "/" +
               (GetParam() == test::Backend::Sqlite
                    ? test::Column(db, "Select seq From sqlite_sequence order by name")
                    : std::string());
    }

    // Every column of every row a query returns.
    static std::string Rows(DbConnection& db, const std::string& sql) {
        std::string rows;
        const auto query = db.OpenQuery(sql);
        for (; !query->Eof(); query->Next()) {
            for (int i = 0; i < query->FieldCount(); ++i) {
                rows += query->Field(i).AsText() + "|";
            }
            rows += "\n";
        }
        return rows;
    }

    // Ids of a task's rules in load order, with each rule's parent id.
    static std::vector<std::pair<long, long>> Tree(DbConnection& db, const std::string& taskId) {
        RuleList list;
        RuleLoader::LoadRuleTree(db, list, taskId, "0");
        std::vector<std::pair<long, long>> tree;
        for (int i = 0; i < list.Count(); ++i) {
            tree.emplace_back(std::stol(list.Id(i)), std::stol(list.Rule(i).Node().fid));
        }
        return tree;
    }

    static void ExpectSameShape(const std::vector<std::pair<long, long>>& copy) {
        ASSERT_EQ(copy.size(), 4u);
        for (std::size_t i = 1; i < copy.size(); ++i) {
            EXPECT_GT(copy[i].first, copy[i - 1].first); // ids ascend in pre-order
        }
        EXPECT_EQ(copy[0].second, 0);
        EXPECT_EQ(copy[1].second, copy[0].first);
        EXPECT_EQ(copy[2].second, copy[0].first);
        EXPECT_EQ(copy[3].second, 0);
    }

    test::TempInstallation m_fixture;
    std::unique_ptr<DbConnection> m_main = test::ConnectMain(m_fixture, GetParam());
};

TEST_P(ConnsTest, CopyWithinOneDatabaseRenumbersAndLeavesTheSourceAlone) {
    const std::string source = "Select * From tasklib where id in (4, 5)";
    const std::string sourceRules = "Select * From rules where tid in (4, 5)";
    const std::string before = Rows(*m_main, source) + Rows(*m_main, sourceRules);
    const std::string id = Conns::CopyTask(*m_main, *m_main, true, " 副本 ", "4");
    ASSERT_EQ(id, "6");
    const auto copy = m_main->OpenQuery("Select * From tasklib where id=" + id);
    const auto original = m_main->OpenQuery("Select * From tasklib where id=4");
    EXPECT_EQ(copy->Text("name"), " 副本 ");
    for (const char* column : {"cid", "info", "dUrl", "dUrlb", "dUrle", "charset", "bFull"}) {
        EXPECT_EQ(copy->Text(column), original->Text(column)) << column;
    }
    EXPECT_EQ(copy->Text("fDate"), "");
    EXPECT_FALSE(copy->Bool("bDeleted"));

    const auto tree = Tree(*m_main, id);
    ExpectSameShape(tree);
    EXPECT_GT(tree.front().first, 30);
    EXPECT_EQ(RuleTexts(*m_main, id), RuleTexts(*m_main, "4"));
    EXPECT_EQ(test::Column(*m_main, "Select count(*) From rules where tid=" + id), "4");
    EXPECT_EQ(Rows(*m_main, source) + Rows(*m_main, sourceRules), before);
}

TEST_P(ConnsTest, ThroughATaskFileAndBack) {
    const std::string file = m_fixture.AppPath() + "saved.tsk";
    ASSERT_TRUE(DbFile::CopyOver(TaskFiles::TemplatePath(m_fixture.AppPath()), file));
    const auto tsk = m_fixture.Connect(file);
    EXPECT_EQ(Conns::CopyTask(*m_main, *tsk, false, "", "4"), "");
    EXPECT_EQ(test::Column(*tsk, "Select name From tasklib"), "源任务");
    EXPECT_EQ(test::Column(*tsk, "Select ifnull(tid, 'unset') From rules"),
              "unset,unset,unset,unset");
    EXPECT_EQ(test::Column(*tsk, "Select id||':'||fid From rules order by id"), "1:0,2:1,3:1,4:0");

    const std::string id = Conns::CopyTask(*tsk, *m_main, true, "", "");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(test::Column(*m_main, "Select name From tasklib where id=" + id), "源任务");
    ExpectSameShape(Tree(*m_main, id));
    EXPECT_EQ(RuleTexts(*m_main, id), RuleTexts(*m_main, "4"));
}

TEST_P(ConnsTest, NoRowKeepsATemporaryNameAndStrayRowsStayUntouched) {
    m_main->Execute(std::string("Insert Into tasklib (id, name, info) Values (90, '") +
                    TempTaskName + "', 'stray')");
    m_main->Execute(
        std::string("Insert Into rules (id, tid, fid, rName, rlBegin) Values (95, 0, 0, '") +
        TempRuleName + "', 'stray')");
    const std::string id = Conns::CopyTask(*m_main, *m_main, true, "copy", "4");
    EXPECT_EQ(test::Column(*m_main, std::string("Select id||info From tasklib where name like '") +
                                        TempTaskName + "%'"),
              "90stray");
    EXPECT_EQ(
        test::Column(*m_main, std::string("Select id||rlBegin From rules where rName like '") +
                                  TempRuleName + "%'"),
        "95stray");
    EXPECT_EQ(test::Column(*m_main, "Select name From tasklib where id=" + id), "copy");
    ExpectSameShape(Tree(*m_main, id));
}

TEST_P(ConnsTest, AFailedTransferLeavesTheDestinationAsItWas) {
    const std::string before = Dump(*m_main);

    const std::string notATask = m_fixture.AppPath() + "text.tsk";
    std::ofstream(notATask) << "no database here, only text that is long enough to be read";
    EXPECT_THROW(TaskFiles::OpenTask(*m_main, notATask), DbError);

    // A file whose rules lack a column: the task row goes in before the rules fail.
    const std::string broken = m_fixture.AppPath() + "broken.tsk";
    ASSERT_TRUE(DbFile::CopyOver(TaskFiles::TemplatePath(m_fixture.AppPath()), broken));
    {
        const auto tsk = m_fixture.Connect(broken);
        tsk->Execute("Insert Into tasklib (name) Values ('half')");
        tsk->Execute("Insert Into rules (fid, rName) Values (0, 'a'), (1, 'b')");
        tsk->Execute("Alter Table rules Drop Column repChar");
    }
    EXPECT_THROW(TaskFiles::OpenTask(*m_main, broken), DbError);

    const std::string empty = m_fixture.AppPath() + "empty.tsk";
    ASSERT_TRUE(DbFile::CopyOver(TaskFiles::TemplatePath(m_fixture.AppPath()), empty));
    EXPECT_THROW(TaskFiles::OpenTask(*m_main, empty), DbError);
    EXPECT_EQ(Dump(*m_main), before);
}

TEST_P(ConnsTest, CategoryIdListsASubtreeWithTrailingCommas) {
    m_main->Execute("Insert Into category (id, fid, name) Values (3, 0, 'a'), (5, 0, 'b'), "
                    "(7, 3, 'c')");
    EXPECT_EQ(Conns::CategoryIdList(*m_main, "", 0), "0,3,7,5,");
    EXPECT_EQ(Conns::CategoryIdList(*m_main, "", 7), "7,");
    EXPECT_EQ(Conns::CategoryIdList(*m_main, "1,", 3), "1,3,7,");
    EXPECT_EQ(test::Column(*m_main, "Select id From category where id in (" +
                                        Conns::CategoryIdList(*m_main, "", 3) + ")"),
              "3,7");
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnsTest,
                         testing::Values(test::Backend::Sqlite, test::Backend::Postgres),
                         [](const auto& info) { return test::BackendName(info.param); });

} // namespace
} // namespace tarvik
