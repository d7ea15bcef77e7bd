// The direct merge without the wizard: schema lists, statements with quoted names, the column
// pairing, rows copied in order as texts, and the rows before a failure kept.
#include "TableMerge.h"
#include "DbError.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik {
namespace {

// Every database is a file in the installation's temporary folder, and it is reopened by path for
// each check.
class TableMergeTest : public testing::Test {
protected:
    // A new database file in the temporary folder (an empty file is an empty SQLite database)
    // after running the statements on it.
    std::string MakeDatabase(const std::string& name, const std::vector<std::string>& statements) {
        const std::string path = m_fixture.AppPath() + name;
        // Opening the stream creates the file, or empties it if it exists. It is closed before the
        // connection opens it.
        std::ofstream(path).close();
        const auto db = m_fixture.Connect(path);
        for (const std::string& statement : statements) {
            db->Execute(statement);
        }
        return path;
    }

    // Every row of the statement as "a|b|c" (null as "<null>"), rows joined by ",".
    std::string Rows(const std::string& path, const std::string& sql) {
        const auto query = m_fixture.Connect(path)->OpenQuery(sql);
        std::string rows;
        for (; !query->Eof(); query->Next()) {
            // A comma goes before every row except the first.
            rows += rows.empty() ? "" : ",";
            for (int i = 0; i < query->FieldCount(); ++i) {
                const DbValue& value = query->Field(i);
                // A "|" goes between fields. Nulls print as "<null>", which lets a check tell a
                // null apart from an empty text.
                rows += (i ? "|" : "") + (value.IsNull() ? std::string("<null>") : value.AsText());
            }
        }
        return rows;
    }

    test::TempInstallation m_fixture;
};

TEST_F(TableMergeTest, SchemaListsNameTablesAndColumnsInOrder) {
    const std::string file =
        MakeDatabase("schema.mdb", {"Create Table news(id counter, title Memo, body Memo)",
                                    "Create Table \"t\"\"q\" (\"say \"\"hi\"\"\" Memo)"});
    // Tables come back in the order they were created, with their quote doubling undone. A missing
    // file throws rather than giving an empty list.
    EXPECT_EQ(TableMerge::TableNames(file), (std::vector<std::string>{"news", "t\"q"}));
    EXPECT_EQ(TableMerge::ColumnNames(file, "news"),
              (std::vector<std::string>{"id", "title", "body"}));
    EXPECT_EQ(TableMerge::ColumnNames(file, "t\"q"), std::vector<std::string>{"say \"hi\""});
    EXPECT_THROW(TableMerge::TableNames(m_fixture.AppPath() + "missing.mdb"), DbError);
}

TEST_F(TableMergeTest, SelectStatementsQuoteEveryNameAndChooseTheRows) {
    const std::string file =
        MakeDatabase("odd.mdb", {"Create Table \"d]t\" (\"a\"\"b\" Memo, [x'y] Memo)",
                                 "Insert Into \"d]t\" Values ('1', '2')"});
    const MergeSide side{file, "d]t", {"x'y", "a\"b"}};
    // Every name is double-quoted, with embedded double quotes doubled, and the columns follow the
    // side's order. Choosing the rows gives "where 1" and choosing none gives "where 0". The check
    // below reads "2|1" because x'y is listed first.
    EXPECT_EQ(TableMerge::SelectStatement(side, true),
              "Select \"x'y\",\"a\"\"b\" From \"d]t\" where 1");
    EXPECT_EQ(TableMerge::SelectStatement(side, false),
              "Select \"x'y\",\"a\"\"b\" From \"d]t\" where 0");
    EXPECT_EQ(Rows(file, TableMerge::SelectStatement(side, true)), "2|1");
    EXPECT_EQ(Rows(file, TableMerge::SelectStatement(side, false)), "");
}

// Pairing needs the same number of columns on both sides, and that number must not be zero. Two
// empty lists are refused.
TEST_F(TableMergeTest, PairingNeedsTheSameNonZeroNumberOfColumns) {
    struct Case {
        std::vector<std::string> source;
        std::vector<std::string> dest;
        bool paired;
    };
    const Case cases[] = {
        {{"a", "b"}, {"c", "d"}, true},
        {{"a"}, {"c", "d"}, false},
        {{"a", "b"}, {"c"}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        const MergeSide source{"s.mdb", "s", c.source};
        const MergeSide dest{"d.mdb", "d", c.dest};
        if (c.paired) {
            EXPECT_NO_THROW(TableMerge::CheckPairing(source, dest));
        } else {
            EXPECT_THROW(TableMerge::CheckPairing(source, dest), DbError);
        }
    }
}

TEST_F(TableMergeTest, RowsAppendInOrderAsTextsEveryRun) {
    const std::string source = MakeDatabase(
        "src.mdb", {"Create Table data(ID counter, n Integer, t Memo, x Memo)",
                    "Insert Into data (n, t, x) Values (5, '甲', Null), (7, '乙', 'c')"});
    const std::string dest =
        MakeDatabase("dst.mdb", {"Create Table news(id counter, title Memo, body Memo, num Memo)"});
    const MergeSide from{source, "data", {"t", "x", "n"}};
    const MergeSide to{dest, "news", {"title", "body", "num"}};

    // Run returns the number of rows copied. The null x arrives as an empty body rather than
    // "<null>", and the integer n is stored with type text, so every value is written as a text.
    // The ids come from the destination's own counter.
    EXPECT_EQ(TableMerge::Run(from, to), 2);
    EXPECT_EQ(Rows(dest, "Select id, title, body, typeof(num), num From news order by id"),
              "1|甲||text|5,2|乙|c|text|7");
    // A second run appends the same two rows again, giving 4, and the source still has 2.
    EXPECT_EQ(TableMerge::Run(from, to), 2);
    EXPECT_EQ(Rows(dest, "Select count(*) From news"), "4");
    EXPECT_EQ(Rows(source, "Select count(*) From data"), "2");
}

TEST_F(TableMergeTest, FailedMergeKeepsTheRowsBeforeTheError) {
    const std::string source =
        MakeDatabase("src.mdb", {"Create Table data(t Memo)",
                                 "Insert Into data Values ('甲'), ('乙'), ('甲'), ('丙')"});
    const std::string dest =
        MakeDatabase("dst.mdb", {"Create Table news(id counter, title Memo Unique)"});
    // The third row repeats '甲' and breaks the Unique column. The first two rows stay written, so
    // the rows copied before the failure are not rolled back.
    EXPECT_THROW(TableMerge::Run({source, "data", {"t"}}, {dest, "news", {"title"}}), DbError);
    EXPECT_EQ(Rows(dest, "Select title From news order by id"), "甲,乙");
}

TEST_F(TableMergeTest, MismatchedPairingWritesNothing) {
    const std::string source =
        MakeDatabase("src.mdb", {"Create Table data(t Memo)", "Insert Into data Values ('a')"});
    const std::string dest = MakeDatabase("dst.mdb", {"Create Table news(a Memo, b Memo)"});
    // One source column against two destination columns fails the pairing before anything is
    // written, so news stays empty.
    EXPECT_THROW(TableMerge::Run({source, "data", {"t"}}, {dest, "news", {"a", "b"}}), DbError);
    EXPECT_EQ(Rows(dest, "Select count(*) From news"), "0");
}

TEST_F(TableMergeTest, FileNamesDropTheirDirectory) {
    const std::pair<const char*, const char*> cases[] = {
        {"/app/data/Task_5.mdb", "Task_5.mdb"},
        {"/app/data\\Task_5.mdb", "Task_5.mdb"},
        {"合并.mdb", "合并.mdb"},
    };
    for (const auto& [path, name] : cases) {
        // Both "/" and "\" count as separators, and a name with no directory comes back unchanged.
        EXPECT_EQ(TableMerge::FileName(path), name) << path;
    }
}

} // namespace
} // namespace tarvik
