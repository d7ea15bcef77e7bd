// A task's result database: creation from the rules, the task list's readers, the statements
// of seeding and workers, and the keeping of records a new file would replace.
#include "ResultDatabase.h"
#include "CodePage.h"
#include "DbError.h"
#include "DbFile.h"
#include "DbTransaction.h"
#include "SqlDialect.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvik {
namespace {

// One rule of a test task, as the type and name that MakeRules turns into a loaded rule.
struct RuleSpec {
    std::int32_t type;
    const char* name; // UTF-8
};

// Builds the rule list in the order given, with ids "1", "2", … and every rule at the top level
// (fid "0"), so column numbers follow the order of the specs.
RuleList MakeRules(const std::vector<RuleSpec>& specs) {
    RuleList rules;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        RlTNode node;
        node.rType = specs[i].type;
        // Names are held in GB18030, the code page the rule loader gives, so the Chinese names
        // reach CreationStatement as a loaded rule would carry them.
        node.rName = Utf8ToGb18030(specs[i].name);
        node.fid = "0";
        rules.Append(std::to_string(i + 1), std::make_unique<TRule>(std::move(node)));
    }
    return rules;
}

// Joins names with commas and no spaces, the form the expected column and table lists use; an
// empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ",") + name;
    }
    return joined;
}

// One creation case: the rules, the exact statement expected from them, and the columns the
// created data table must then have.
struct CreationCase {
    std::vector<RuleSpec> rules;
    const char* statement;
    const char* columns;
};

class CreationStatement : public testing::TestWithParam<CreationCase> {};

// Checks the statement text first, then builds a real file for task 8 and reads its columns and
// tables back, so the text must also be one the database accepts.
TEST_P(CreationStatement, NamesOneColumnPerFieldRule) {
    const CreationCase& c = GetParam();
    const RuleList rules = MakeRules(c.rules);
    EXPECT_EQ(ResultDatabase::CreationStatement(rules), c.statement);
    test::TempInstallation fixture;
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "8", rules));
    ResultDatabase db(fixture.AppPath(), "8");
    EXPECT_EQ(Joined(db.Connection().ColumnNames("data")), c.columns);
    // The urls table comes from the template copy and data from the statement; no other table may
    // appear.
    EXPECT_EQ(Joined(db.Connection().TableNames()), "data,urls");
}

// Each Data, Fixed or Key rule gives a quoted Memo column named by its name and its number among
// such rules, Page rules give none, and the Char(20) time column closes every list. In the first
// case the Page rule is skipped, so 内容 is 2 and 来源 3. Equal names stay apart by their numbers, and
// a double quote in a name is doubled while brackets and single quotes stand as they are.
INSTANTIATE_TEST_SUITE_P(
    Rules, CreationStatement,
    testing::Values(
        CreationCase{
            {{RuleType::Data, "标题"},
             {RuleType::Page, "链接"},
             {RuleType::Data, "内容"},
             {RuleType::Fixed, "来源"}},
            "Create Table data(ID counter, \"标题1\" Memo, \"内容2\" Memo, \"来源3\" Memo, "
            "搜集时间4 Char(20))",
            "ID,标题1,内容2,来源3,搜集时间4"},
        CreationCase{{}, "Create Table data(ID counter, 搜集时间1 Char(20))", "ID,搜集时间1"},
        CreationCase{{{RuleType::Page, "@"}, {RuleType::Page, "@"}},
                     "Create Table data(ID counter, 搜集时间1 Char(20))",
                     "ID,搜集时间1"},
        CreationCase{{{RuleType::Data, "标题"}, {RuleType::Key, "标题"}},
                     "Create Table data(ID counter, \"标题1\" Memo, \"标题2\" Memo, 搜集时间3 "
                     "Char(20))",
                     "ID,标题1,标题2,搜集时间3"},
        CreationCase{{{RuleType::Data, "a]b"},
                      {RuleType::Data, "it's"},
                      {RuleType::Data, "x\"); Drop Table urls; --"},
                      {RuleType::Data, "[c]"}},
                     "Create Table data(ID counter, \"a]b1\" Memo, \"it's2\" Memo, "
                     "\"x\"\"); Drop Table urls; --3\" Memo, \"[c]4\" Memo, 搜集时间5 Char(20))",
                     "ID,a]b1,it's2,x\"); Drop Table urls; --3,[c]4,搜集时间5"}));

// A rule named a1 numbered 1 and a rule named a numbered 11 both give column a11, and the database
// refuses the duplicate.
TEST(ResultDatabase, ANameTheDatabaseCannotTakeFailsCreation) {
    // "a1" first and "a" eleventh both make the column a11.
    std::vector<RuleSpec> specs{{RuleType::Data, "a1"}};
    // Nine rules fill numbers 2 to 10, so the next rule takes 11.
    specs.insert(specs.end(), 9, {RuleType::Data, "f"});
    specs.push_back({RuleType::Data, "a"});
    test::TempInstallation fixture;
    EXPECT_FALSE(ResultDatabase::Create(fixture.AppPath(), "2", MakeRules(specs)));
    // The failed statement leaves the template copy in place, so the task's file still opens.
    ResultDatabase db(fixture.AppPath(), "2");
    EXPECT_EQ(Joined(db.Connection().TableNames()), "urls"); // the copy stays, without data
}

// Without the template there is nothing to copy: Create reports failure and no result file is left
// for the task.
TEST(ResultDatabase, AMissingTemplateFailsCreation) {
    test::TempInstallation fixture;
    std::filesystem::remove(ResultDatabase::TemplatePath(fixture.AppPath()));
    EXPECT_FALSE(ResultDatabase::Create(fixture.AppPath(), "2", MakeRules({})));
    EXPECT_FALSE(DbFile::Exists(ResultDatabase::FilePath(fixture.AppPath(), "2")));
}

// The result file runs with write-ahead logging and synchronous at 1, which SQLite names NORMAL.
TEST(ResultDatabase, RunsInWalModeWithNormalSync) {
    test::TempInstallation fixture;
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "3", MakeRules({})));
    ResultDatabase db(fixture.AppPath(), "3");
    EXPECT_EQ(test::Column(db.Connection(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(test::Column(db.Connection(), "PRAGMA synchronous"), "1");
}

TEST(ResultDatabase, CheckpointEmptiesTheLogKeepsTheRecordsAndOpensNothing) {
    test::TempInstallation fixture;
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "3", MakeRules({{RuleType::Data, "a"}})));
    ResultDatabase db(fixture.AppPath(), "3");
    // SQLite keeps the write-ahead log beside the database, at the same path with -wal added.
    const std::filesystem::path log = db.Path() + "-wal";
    db.AppendUrl("http://h/1", 2);
    db.AppendRecord({"one", "t"});
    // Precondition: the url and the record sit in the log, not yet in the main file.
    ASSERT_GT(std::filesystem::file_size(log), 0u);
    db.Checkpoint();
    // Checkpoint moves the log into the file and truncates the log to zero bytes.
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    // The task count, read on its own, still sees the record after the log is emptied.
    EXPECT_EQ(ResultDatabase::CountTaskRecords(fixture.AppPath(), "3"), 1);
    db.AppendRecord({"two", "t"}); // the emptied log takes the next commit
    EXPECT_EQ(ResultDatabase::CountTaskRecords(fixture.AppPath(), "3"), 2);

    db.Close();
    // A checkpoint on a closed database must not reopen the connection, and the records stay.
    db.Checkpoint();
    EXPECT_FALSE(db.Connection().IsOpen());
    EXPECT_EQ(ResultDatabase::CountTaskRecords(fixture.AppPath(), "3"), 2);
}

TEST(ResultDatabase, ReadersNeverFailWhileATaskWrites) {
    test::TempInstallation fixture;
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "3", MakeRules({{RuleType::Data, "a"}})));
    ResultDatabase task(fixture.AppPath(), "3");
    task.AppendUrl("http://h/1", 2);
    task.AppendRecord({"committed", "t"});
    // An open transaction on the task's own connection holds the next record and visit
    // uncommitted.
    DbTransaction writing(task.Connection());
    task.AppendRecord({"pending", "t"});
    task.CountVisit("http://h/1");
    // Both readers return while the write is open and see only the committed state: one record,
    // and no visit counted yet, so no progress.
    EXPECT_EQ(ResultDatabase::CountTaskRecords(fixture.AppPath(), "3"), 1);
    EXPECT_EQ(ResultDatabase::TaskProgressText(fixture.AppPath(), "3"), "0.0");
    writing.Commit();
    EXPECT_EQ(ResultDatabase::CountTaskRecords(fixture.AppPath(), "3"), 2);
    // After the commit the page expects 2 records and has 1 visit: 1 / 2 gives 50.00.
    EXPECT_EQ(ResultDatabase::TaskProgressText(fixture.AppPath(), "3"), "50.00");
}

// One progress case: per page the expected count (aCount) and the visits (vCount), and the text
// TaskProgressText must give.
struct ProgressCase {
    std::vector<std::pair<int, int>> counts; // aCount, vCount per page
    const char* text;
};

class ProgressText : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressText, ComparesVisitedWithExpected) {
    test::TempInstallation fixture;
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "5", MakeRules({})));
    {
        // The database is closed at the end of this block, before the static reader opens the
        // file.
        ResultDatabase db(fixture.AppPath(), "5");
        db.AppendRecord({"t"}); // a task that stored nothing is not finished
        int page = 0;
        // Pages are numbered from 1, each added with its expected count; a visit count of 0 is not
        // applied at all.
        for (const auto& [expected, visited] : GetParam().counts) {
            const std::string url = "http://h/" + std::to_string(++page);
            db.AppendUrl(url, expected);
            if (visited > 0) {
                db.CountVisit(url, visited);
            }
        }
    }
    EXPECT_EQ(ResultDatabase::TaskProgressText(fixture.AppPath(), "5"), GetParam().text);
}

// Progress is visited over expected, cut to two decimals: 2/3 gives 66.66 and 29999/30000 gives
// 99.99. It reaches 100.00 only when every page is counted and matched, as 5 of 5 over two pages.
// More visits than expected stop at 99.99, and an uncounted page (-1) keeps the list unfinished at
// 99.99 even when the other pages match. With no expected total (-1 or 0 alone, or no pages) or
// nothing visited, the text is 0.0, with one decimal.
INSTANTIATE_TEST_SUITE_P(
    Sums, ProgressText,
    testing::Values(ProgressCase{{{4, 3}}, "75.00"}, ProgressCase{{{3, 1}}, "33.33"},
                    ProgressCase{{{3, 2}}, "66.66"}, // cut, not rounded
                    ProgressCase{{{30000, 29999}}, "99.99"},
                    ProgressCase{{{2, 2}, {3, 3}}, "100.00"},
                    // more found than counted: not done, and never
                    // shown above 100 %
                    ProgressCase{{{20, 2500}}, "99.99"}, ProgressCase{{{2, 3}}, "99.99"},
                    // a page that could not be counted counts 0 until
                    // its visit ends
                    ProgressCase{{{-1, 0}, {4, 4}}, "99.99"}, ProgressCase{{{-1, 3}}, "0.0"},
                    ProgressCase{{{0, 5}}, "0.0"}, ProgressCase{{{5, 0}}, "0.0"},
                    ProgressCase{{}, "0.0"}));

// A page visited to its end takes the records its visits found as its count: the page list is
// done, and the progress exactly 100 %.
TEST(ResultDatabase, AVisitToItsEndSetsThePagesCount) {
    test::TempInstallation fixture;
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "6", MakeRules({})));
    ResultDatabase db(fixture.AppPath(), "6");
    db.AppendUrl("http://h/grew", 3);
    db.AppendUrl("http://h/shrank", 5);
    db.AppendUrl("http://h/uncounted", ResultDatabase::UnknownCount);
    db.CountVisit("http://h/grew", 4);
    db.CountVisit("http://h/shrank", 2);
    db.CountVisit("http://h/uncounted", 6);
    db.AppendRecord({"t"});
    // Before any visit ends, expected is 3 + 5 + 0 = 8 against 4 + 2 + 6 = 12 visits, more than
    // expected, so progress stays at 99.99.
    EXPECT_EQ(ResultDatabase::ProgressOf(db.Connection()), "99.99");
    // EndVisit sets the page's count to its visits and returns the change: 4 − 3 = 1 for grew, 2 −
    // 5 = −3 for shrank, and 6 − 0 = 6 for the uncounted page, which counted 0.
    EXPECT_EQ(db.EndVisit("http://h/grew"), 1);
    EXPECT_EQ(db.EndVisit("http://h/shrank"), -3);
    EXPECT_EQ(db.EndVisit("http://h/uncounted"), 6);
    EXPECT_EQ(db.EndVisit("http://h/grew"), 0); // done already
    // With all three ended, expected becomes 4 + 2 + 6 = 12, equal to the 12 visits, and no page
    // is left.
    const ResultDatabase::PageFigures figures = ResultDatabase::FiguresOf(db.Connection());
    EXPECT_EQ(figures.pages, 3);
    EXPECT_EQ(figures.pagesLeft, 0);
    EXPECT_EQ(figures.expected, 12);
    EXPECT_EQ(figures.visited, 12);
    EXPECT_EQ(ResultDatabase::ProgressOf(db.Connection()), "100.00");
}

// Task 77 has no file: the readers give the empty answers instead of failing, and Delete does
// nothing.
TEST(ResultDatabase, MissingFileReadsAsNoRecordsAndNoProgress) {
    test::TempInstallation fixture;
    EXPECT_EQ(ResultDatabase::TaskProgressText(fixture.AppPath(), "77"), "0.0");
    EXPECT_EQ(ResultDatabase::CountTaskRecords(fixture.AppPath(), "77"), 0);
    EXPECT_NO_THROW(ResultDatabase::Delete(fixture.AppPath(), "77"));
}

TEST(ResultDatabase, FormatsWithTwoDecimalsAndThousandsSeparators) {
    // Unlike the progress text, FormatPercent rounds: 999.999 becomes 1,000.00, and a minus sign
    // goes before the grouped digits.
    const std::pair<double, const char*> cases[] = {
        {0, "0.00"},           {75, "75.00"},      {100.0 / 3, "33.33"},
        {999.999, "1,000.00"}, {1250, "1,250.00"}, {1234567.891, "1,234,567.89"},
        {-1250, "-1,250.00"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(ResultDatabase::FormatPercent(value), text) << value;
    }
}

TEST(ResultDatabase, AUrlWithAQuoteIsCountedOnItsOwnRowOnly) {
    test::TempInstallation fixture;
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "6", MakeRules({})));
    ResultDatabase db(fixture.AppPath(), "6");
    // URLs that differ only around the quote, one of them with the quote doubled, show whether a
    // match is exact.
    for (const char* url : {"http://h/it's", "http://h/it", "http://h/its", "http://h/it''s"}) {
        db.AppendUrl(url, 9);
    }
    // A visit without a count adds 1, and only to the row whose url equals the text.
    db.CountVisit("http://h/it's");
    // The system's own statement text, the quote doubled, reaches the same row.
    db.Connection().Execute("Update urls set vCount = vCount + 1 where url = " +
                            SqlDialect::QuoteLiteral("http://h/it's"));
    // The expected list follows the order the urls were added: only the first row is counted, once
    // by CountVisit and once by the statement above.
    EXPECT_EQ(test::Column(db.Connection(), "Select vCount From urls"), "2,0,0,0");
    db.CountVisit("http://h/its", 5); // a batch of records is counted at once
    EXPECT_EQ(test::Column(db.Connection(), "Select vCount From urls"), "2,0,5,0");
}

TEST(ResultDatabase, RecordsAndPagesRoundTripInTheEngineCodePage) {
    test::TempInstallation fixture;
    // 标题 and 来源 become 标题1 and 来源2, the Page rule gives no column, and the time column is 搜集时间3,
    // so each record takes three fields.
    ASSERT_TRUE(ResultDatabase::Create(
        fixture.AppPath(), "9",
        MakeRules({{RuleType::Data, "标题"}, {RuleType::Page, "@"}, {RuleType::Fixed, "来源"}})));
    ResultDatabase db(fixture.AppPath(), "9");
    // The page url is given in GB18030 and must come back byte for byte from ReadUrls.
    db.AppendUrl(Utf8ToGb18030("http://h/中.htm"), 2);
    // A page that expects nothing is still stored as a row.
    db.AppendUrl("http://h/b.htm", 0);
    db.CountVisit(Utf8ToGb18030("http://h/中.htm"));
    db.AppendRecord({Utf8ToGb18030("第一"), "src", "2024/1/2 3:04:05"});
    db.AppendRecord({"", "", "2024/1/2 3:04:06"});
    // A record with fewer fields than the table has columns throws DbError and adds no row, as the
    // count of 2 below shows.
    EXPECT_THROW(db.AppendRecord({"too few"}), DbError);

    // ReadUrls gives the pages in the order added, with their expected and visited counts.
    const std::vector<UrlRow> urls = db.ReadUrls();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0].url, Utf8ToGb18030("http://h/中.htm"));
    EXPECT_EQ(urls[0].aCount, 2);
    EXPECT_EQ(urls[0].vCount, 1);
    EXPECT_EQ(urls[1].vCount, 0);
    // Fields given in GB18030 read back through plain SQL equal to the UTF-8 literals, and the
    // empty fields are stored as empty strings, not NULL, since || with a NULL would make the
    // whole line NULL.
    EXPECT_EQ(test::Column(db.Connection(), "Select 标题1||'|'||来源2||'|'||搜集时间3 From data"),
              "第一|src|2024/1/2 3:04:05,||2024/1/2 3:04:06");
    EXPECT_EQ(ResultDatabase::CountTaskRecords(fixture.AppPath(), "9"), 2);

    db.Close(); // a paused task; the next use opens the file again
    // Appending after Close opens the file again, and the third record is counted.
    db.AppendRecord({"", "", "2024/1/2 3:04:07"});
    EXPECT_EQ(ResultDatabase::CountTaskRecords(fixture.AppPath(), "9"), 3);
}

// One size case: how many Data rules the task has and how many records go in one call.
struct AppendCase {
    std::size_t rules;   // field rules of the task
    std::size_t records; // appended in one call
};

class AppendRecords : public ::testing::TestWithParam<AppendCase> {};

// The records go in several statements of many rows each: the rows are the same as one by one.
TEST_P(AppendRecords, StoresEachRecordInOrderOnItsOwnRow) {
    const AppendCase& param = GetParam();
    test::TempInstallation fixture;
    // All rules share the name f, so the columns are f1 … fN, told apart by their numbers.
    const std::vector<RuleSpec> specs(param.rules, {RuleType::Data, "f"});
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "4", MakeRules(specs)));
    ResultDatabase db(fixture.AppPath(), "4");
    // An empty record does not match the rules + 1 columns and throws.
    EXPECT_THROW(db.AppendRecord({}), DbError); // a record of the wrong size is refused
    std::vector<std::vector<std::string>> records;
    for (std::size_t i = 0; i < param.records; ++i) {
        std::vector<std::string>& fields = records.emplace_back();
        // j runs up to rules inclusive: one field per Data rule plus the time column, each text
        // unique to its record and column.
        for (std::size_t j = 0; j <= param.rules; ++j) {
            fields.push_back(Utf8ToGb18030("记录" + std::to_string(i) + "-" + std::to_string(j)));
        }
    }
    std::vector<ResultDatabase::RecordRow> values;
    for (const auto& fields : records) {
        values.push_back(ResultDatabase::RowOf(fields));
    }
    // The pointers are taken only once values is complete, so no later push_back moves the rows
    // they point to.
    std::vector<ResultDatabase::RecordRow*> pointers;
    for (auto& row : values) {
        pointers.push_back(&row);
    }
    {
        // All rows go in within one transaction, committed before they are read.
        DbTransaction transaction(db.Connection());
        db.AppendRecords(pointers);
        transaction.Commit();
    }
    const auto rows = db.Connection().OpenQuery("Select * From data order by ID");
    ASSERT_EQ(rows->RecordCount(), static_cast<std::int64_t>(param.records));
    for (std::size_t i = 0; !rows->Eof(); rows->Next(), ++i) {
        // IDs start at 1 and follow the order of the records given.
        EXPECT_EQ(rows->Field(0).AsInt(), static_cast<std::int64_t>(i + 1));
        for (std::size_t j = 0; j <= param.rules; ++j) {
            // Field 0 is ID, so field j + 1 holds the record's field j, read back in GBK.
            EXPECT_EQ(rows->Field(static_cast<int>(j + 1)).AsGbk(), records[i][j]) << i << "," << j;
        }
    }
    // With no records appended there is no last ID to check.
    if (!records.empty()) {
        EXPECT_EQ(db.LastRecordId(), static_cast<std::int64_t>(param.records));
    }
}

// Record counts sit just below, at and above 8 and 64, and the 40- and 600-rule cases give wide
// rows.
INSTANTIATE_TEST_SUITE_P(Sizes, AppendRecords,
                         ::testing::Values(AppendCase{1, 0}, AppendCase{1, 1}, AppendCase{1, 7},
                                           AppendCase{1, 8}, AppendCase{1, 9}, AppendCase{1, 63},
                                           AppendCase{1, 64}, AppendCase{1, 65}, AppendCase{2, 200},
                                           AppendCase{40, 60}, AppendCase{40, 9},
                                           AppendCase{600, 3}));

TEST(ResultDatabase, RecordsOfAFileWithoutProgressAreKeptAside) {
    test::TempInstallation fixture;
    const RuleList rules = MakeRules({{RuleType::Data, "a"}});
    const std::string path = ResultDatabase::FilePath(fixture.AppPath(), "4");
    // Each run makes a new file whose one page expects nothing, so the progress stays 0.0 and its
    // record is kept when the next Create replaces the file.
    for (const int run : {1, 2}) {
        ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "4", rules));
        ResultDatabase db(fixture.AppPath(), "4");
        db.AppendUrl("http://h/1", 0); // nothing expected: the progress stays "0.0"
        db.AppendRecord({"record of run " + std::to_string(run), "t"});
        // Closing releases the file before the next Create replaces it.
        db.Close();
    }
    std::string kept;
    // The third Create keeps run 2's file as kept2, since kept1 already holds run 1's, and reports
    // its path; the new file starts with no records.
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "4", rules, &kept));
    EXPECT_EQ(kept, fixture.DataFile("Task_4.kept2.mdb"));
    EXPECT_EQ(ResultDatabase::CountTaskRecords(fixture.AppPath(), "4"), 0);
    const auto first = fixture.Connect(fixture.DataFile("Task_4.kept1.mdb"));
    EXPECT_EQ(test::Column(*first, "Select a1 From data"), "record of run 1");
    const auto second = fixture.Connect(kept);
    EXPECT_EQ(test::Column(*second, "Select a1 From data"), "record of run 2");
}

// A task whose counting rule never matches gathers the same records at every start: they are
// kept once, and deleting the task's database removes what was kept from it too.
TEST(ResultDatabase, TheSameRecordsAreKeptOnceAndGoWithTheTasksDatabase) {
    test::TempInstallation fixture;
    const RuleList rules = MakeRules({{RuleType::Data, "a"}});
    // Each run creates the task's file, reporting any kept file, and stores one record that
    // differs from the other runs only in its time field.
    const auto run = [&](const std::string& taskId, const std::string& time) {
        std::string kept;
        EXPECT_TRUE(ResultDatabase::Create(fixture.AppPath(), taskId, rules, &kept));
        ResultDatabase db(fixture.AppPath(), taskId);
        db.AppendUrl("http://h/1", 0);
        db.AppendRecord({"same record", time});
        return kept;
    };
    // The first run replaces nothing, so nothing is kept.
    EXPECT_EQ(run("4", "2024/1/2 3:04:05"), "");
    EXPECT_EQ(run("4", "2024/1/2 3:04:06"), fixture.DataFile("Task_4.kept1.mdb"));
    // The third run replaces run 2's record, which differs from kept1's only in time; kept1 is
    // reported again and no kept2 is written.
    EXPECT_EQ(run("4", "2024/1/2 3:04:07"), fixture.DataFile("Task_4.kept1.mdb"));
    EXPECT_FALSE(DbFile::Exists(fixture.DataFile("Task_4.kept2.mdb")));
    // Task 41's kept files begin with the same characters as task 4's, yet must survive task 4's
    // deletion.
    run("41", "2024/1/2 3:04:08");
    run("41", "2024/1/2 3:04:09");
    ASSERT_TRUE(DbFile::Exists(fixture.DataFile("Task_41.kept1.mdb")));
    // One more kept by an older version, past a number removed by hand.
    std::filesystem::copy_file(fixture.DataFile("Task_4.kept1.mdb"),
                               fixture.DataFile("Task_4.kept3.mdb"));

    // Delete removes the task's file and each of its kept files, kept3 included past the gap at
    // kept2, and leaves other tasks' files.
    ResultDatabase::Delete(fixture.AppPath(), "4");
    EXPECT_FALSE(DbFile::Exists(ResultDatabase::FilePath(fixture.AppPath(), "4")));
    EXPECT_FALSE(DbFile::Exists(fixture.DataFile("Task_4.kept1.mdb")));
    EXPECT_FALSE(DbFile::Exists(fixture.DataFile("Task_4.kept3.mdb")));
    EXPECT_TRUE(DbFile::Exists(fixture.DataFile("Task_41.kept1.mdb"))); // another task's
}

TEST(ResultDatabase, AFileWithProgressIsReplacedWithoutKeepingIt) {
    test::TempInstallation fixture;
    const RuleList rules = MakeRules({{RuleType::Data, "a"}});
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "4", rules));
    {
        ResultDatabase db(fixture.AppPath(), "4");
        db.AppendUrl("http://h/1", 2);
        db.CountVisit("http://h/1");
        db.AppendRecord({"x", "t"});
    }
    // kept starts non-empty to show that Create clears it when nothing is kept.
    std::string kept = "unchanged";
    ASSERT_TRUE(ResultDatabase::Create(fixture.AppPath(), "4", rules, &kept));
    EXPECT_EQ(kept, "");
    // The file was replaced: no records and no progress remain.
    EXPECT_EQ(ResultDatabase::CountTaskRecords(fixture.AppPath(), "4"), 0);
    EXPECT_EQ(ResultDatabase::TaskProgressText(fixture.AppPath(), "4"), "0.0");
    ResultDatabase::Delete(fixture.AppPath(), "4");
    EXPECT_FALSE(DbFile::Exists(ResultDatabase::FilePath(fixture.AppPath(), "4")));
}

} // namespace
} // namespace tarvik
