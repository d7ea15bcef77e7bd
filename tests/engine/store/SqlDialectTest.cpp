// The system's Access-dialect statements: rewritten as text, and run on a real main database.
#include "SqlDialect.h"
#include "DbError.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// An Access-dialect statement and the SQLite text that Rewrite must produce for it.
struct RewriteCase {
    const char* access;
    const char* sqlite;
};

class SqlRewrite : public testing::TestWithParam<RewriteCase> {};

// "Delete *" loses its star, whatever the spacing and case. A trailing comma is dropped only
// inside an IN list, at any depth, and the space before it stays. A values list keeps its comma.
// Counter becomes INTEGER PRIMARY KEY AUTOINCREMENT, and Memo and Char(n) become TEXT, but only in
// the type position. Columns named memo or counter are left alone, as is anything inside quotes or
// brackets.
TEST_P(SqlRewrite, RewritesOnlyTheAccessForms) {
    EXPECT_EQ(SqlDialect::Rewrite(GetParam().access), GetParam().sqlite);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SqlRewrite,
    testing::Values(
        RewriteCase{"Delete * From rules where tid = 5", "Delete From rules where tid = 5"},
        RewriteCase{"delete*from t", "delete from t"},
        RewriteCase{"DELETE  *  FROM t", "DELETE FROM t"},
        RewriteCase{"Select * From tasklib where cid in (0,3,7,) and not bDeleted",
                    "Select * From tasklib where cid in (0,3,7) and not bDeleted"},
        RewriteCase{"x IN(1, 2 , )", "x IN(1, 2  )"},
        RewriteCase{"name in ('a,', 'b',)", "name in ('a,', 'b')"},
        RewriteCase{"a in (select id from t where b in (1,))",
                    "a in (select id from t where b in (1))"},
        RewriteCase{"insert into t values (1,)", "insert into t values (1,)"},
        RewriteCase{"Create Table data(ID counter, [标题1] Memo, 搜集时间2 Char(20))",
                    "Create Table data(ID INTEGER PRIMARY KEY AUTOINCREMENT, [标题1] TEXT, "
                    "搜集时间2 TEXT)"},
        RewriteCase{"Create Table t(memo Memo, counter counter, \"char\" char ( 20 ) )",
                    "Create Table t(memo TEXT, counter INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "\"char\" TEXT  )"},
        RewriteCase{"Select memo, counter From t where x in (1)",
                    "Select memo, counter From t where x in (1)"},
        RewriteCase{"Select 'Delete * From x', [in (1,)] From t",
                    "Select 'Delete * From x', [in (1,)] From t"},
        RewriteCase{"Update t set a = 'it''s in (1,)' where b in (2,)",
                    "Update t set a = 'it''s in (1,)' where b in (2)"}));

// The prefix is put in front of each task table name, and "" leaves the names of the main database
// as they are.
struct ServerCase {
    const char* access;
    const char* prefix;
    const char* postgres;
};

class SqlServerRewrite : public testing::TestWithParam<ServerCase> {};

TEST_P(SqlServerRewrite, RewritesForPostgres) {
    // A bare column used as a truth value after where, and, or or not becomes "(col <> 0)". The
    // second bound of between is not changed, nor are "not exists" and "is not null". Ifnull
    // becomes coalesce and total(x) becomes coalesce(sum(x), 0). Each like becomes ILIKE, with a
    // named column cast to TEXT first.
    EXPECT_EQ(SqlDialect::RewriteForPostgres(GetParam().access, GetParam().prefix),
              GetParam().postgres);
}

// Bracketed, backticked and double-quoted names become lowercase double-quoted names, and rowid
// becomes ctid. The prefix reaches the table names after From, Into, Join, Update, Table and On,
// and index names too. Qualified names such as urls.url, information_schema tables and the names a
// WITH clause defines are not prefixed, and "Done" matches "done" in any case. INSERT OR IGNORE
// becomes ON CONFLICT DO NOTHING, and WITHOUT ROWID is dropped.
INSTANTIATE_TEST_SUITE_P(
    Forms, SqlServerRewrite,
    testing::Values(
        ServerCase{"Delete * From rules where tid = ? and fid in (?,?,)", "",
                   "Delete From rules where tid = $1 and fid in ($2,$3)"},
        ServerCase{"Select * From category where 0", "", "Select * From category where false"},
        ServerCase{"Select a From t where tid = ?1 and stamp = ?2 or x = ?2", "",
                   "Select a From t where tid = $1 and stamp = $2 or x = $2"},
        ServerCase{"Select * From t Where 1 order by id", "",
                   "Select * From t Where true order by id"},
        ServerCase{"Select * From t where 1 = a", "", "Select * From t where 1 = a"},
        ServerCase{"Select * From tasklib where not bDeleted and cid in (1,) order by id", "",
                   "Select * From tasklib where not (bDeleted <> 0) and cid in (1) order by id"},
        ServerCase{"Select * From tasklib where bDeleted", "",
                   "Select * From tasklib where (bDeleted <> 0)"},
        ServerCase{"Select o.tid From taskopts o, tasklib t where o.tid = t.id and not t.bDeleted "
                   "and t.bFull order by o.tid",
                   "",
                   "Select o.tid From taskopts o, tasklib t where o.tid = t.id and not (t.bDeleted "
                   "<> 0) and (t.bFull <> 0) order by o.tid"},
        ServerCase{"Select count(x) From t where a = 1 and b or not c", "",
                   "Select count(x) From t where a = 1 and (b <> 0) or not (c <> 0)"},
        ServerCase{"Select * From t where a between 1 and b", "",
                   "Select * From t where a between 1 and b"},
        ServerCase{"Select * From t where not exists (select 1) and x is not null", "",
                   "Select * From t where not exists (select 1) and x is not null"},
        ServerCase{"Update tasklib set bDeleted = True where bFull = false", "",
                   "Update tasklib set bDeleted = 1 where bFull = 0"},
        ServerCase{
            "Select ifnull([标题1], '') From data where x like ? escape '\\'", "",
            "Select coalesce(\"标题1\", '') From data where CAST(x AS TEXT) ILIKE $1 escape '\\'"},
        ServerCase{"Select 1 From t where [ID] not like ? or 'a' like b", "",
                   "Select 1 From t where CAST(\"id\" AS TEXT) not ILIKE $1 or 'a' ILIKE b"},
        ServerCase{"Select total(aCount), total(vCount) From urls", "",
                   "Select coalesce(sum(aCount), 0), coalesce(sum(vCount), 0) From urls"},
        ServerCase{"INSERT OR IGNORE INTO linked (url) VALUES (?)", "task_3_",
                   "INSERT  INTO \"task_3_linked\" (url) VALUES ($1) ON CONFLICT DO NOTHING"},
        ServerCase{"Select \"Name\", `DUrl`, 'It''s ?' From TaskLib order by rowid", "",
                   "Select \"name\", \"durl\", 'It''s ?' From TaskLib order by ctid"},
        ServerCase{"PRAGMA wal_checkpoint(TRUNCATE)", "", ""},
        ServerCase{"Create Table data(ID counter, [标题1] Memo, 搜集时间2 Char(20))", "task_7_",
                   "Create Table \"task_7_data\"(ID BIGINT GENERATED BY DEFAULT AS IDENTITY "
                   "PRIMARY KEY, \"标题1\" TEXT, 搜集时间2 TEXT)"},
        ServerCase{"CREATE TABLE urls (\n url TEXT,\n aCount INTEGER DEFAULT 0, r REAL,\n"
                   " id INTEGER PRIMARY KEY AUTOINCREMENT)",
                   "task_7_",
                   "CREATE TABLE \"task_7_urls\" (\n url TEXT,\n aCount BIGINT DEFAULT 0, "
                   "r DOUBLE PRECISION,\n id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY)"},
        ServerCase{"select last_insert_rowid()", "task_7_", "select lastval()"},
        ServerCase{"SELECT ctid FROM urls LIMIT 1 FOR UPDATE SKIP LOCKED", "task_7_",
                   "SELECT ctid FROM \"task_7_urls\" LIMIT 1 FOR UPDATE SKIP LOCKED"},
        ServerCase{"CREATE TABLE IF NOT EXISTS linked (url TEXT PRIMARY KEY) WITHOUT ROWID",
                   "task_7_",
                   "CREATE TABLE IF NOT EXISTS \"task_7_linked\" (url TEXT PRIMARY KEY)  "},
        ServerCase{"CREATE INDEX IF NOT EXISTS urls_url ON urls (url)", "task_7_",
                   "CREATE INDEX IF NOT EXISTS \"task_7_urls_url\" ON \"task_7_urls\" (url)"},
        ServerCase{"Select d.ID From data d Join urls On d.x = urls.url where 'from x' = ?",
                   "task_7_",
                   "Select d.ID From \"task_7_data\" d Join \"task_7_urls\" On d.x = urls.url "
                   "where 'from x' = $1"},
        ServerCase{"Select 1 From information_schema.tables", "task_7_",
                   "Select 1 From information_schema.tables"},
        ServerCase{"WITH done AS (UPDATE urls SET x = 1 RETURNING 1), two AS (SELECT 2 FROM data) "
                   "SELECT count(*) FROM done, two Join Done On x = 2",
                   "task_7_",
                   "WITH done AS (UPDATE \"task_7_urls\" SET x = 1 RETURNING 1), two AS (SELECT 2 "
                   "FROM \"task_7_data\") SELECT count(*) FROM done, two Join Done On x = 2"}));

// The result is the lowercase table name, with its prefix, of an insert whose column list names ID
// in any case or quoting. Any other statement gives "": an insert without ID among its columns, an
// insert from a select, an update, or a column such as idx.
TEST(SqlServerRewrite, NamesTheTableOfAnInsertThatGivesTheId) {
    EXPECT_EQ(SqlDialect::ExplicitIdTable("Insert Into Category (ID, name) Values (3, 'a')"),
              "category");
    EXPECT_EQ(
        SqlDialect::ExplicitIdTable("insert or ignore into [Data] (\"Id\") values (?)", "task_2_"),
        "task_2_data");
    for (const char* other :
         {"Insert Into category (fid, name) Values (0, 'id')", "Insert Into t Select * From u",
          "Update t set id = 3", "Insert Into t (idx) Values (1)"}) {
        EXPECT_EQ(SqlDialect::ExplicitIdTable(other), "") << other;
    }
}

// QuoteIdentifier doubles embedded double quotes and leaves brackets as they are. The text
// therefore stays one name, including the "drop table" text in the example. QuoteLiteral doubles
// single quotes.
TEST(SqlQuoting, NoNameOrTextLeavesItsQuotes) {
    EXPECT_EQ(SqlDialect::QuoteIdentifier("a]b"), "\"a]b\"");
    EXPECT_EQ(SqlDialect::QuoteIdentifier("x\"; drop table t; --"), "\"x\"\"; drop table t; --\"");
    EXPECT_EQ(SqlDialect::QuoteLiteral("it's"), "'it''s'");
    EXPECT_EQ(SqlDialect::IdText("42"), "42");
    EXPECT_EQ(SqlDialect::IdText("-1"), "-1");
    // IdText accepts an optional minus sign followed by digits. It throws DbError for an empty
    // text, a lone minus, a hex form, trailing letters, embedded SQL and the long value listed.
    for (const char* bad : {"", "-", "1 or 1=1", "0x10", "12a", "1234567890123456789"}) {
        EXPECT_THROW(SqlDialect::IdText(bad), DbError) << bad;
    }
}

// Each statement form of the system on a main database holding categories 3 and 5 (7 below 3),
// tasks 1 (cid 3), 2 (cid 7, deleted), 3 (cid 5) and rules 1 and 2 of task 1 (2 below 1) and 3
// of task 2.
struct StatementCase {
    const char* statement;
    const char* check; // empty: the statement is a query and its ids are the result
    // The expected text is the first column of each row, joined by commas, and "" when there are
    // no rows.
    const char* expected;
};

class AccessStatement : public testing::TestWithParam<StatementCase> {};

TEST_P(AccessStatement, RunsOnSqlite) {
    // A fresh installation for every case lets updates and deletes run without touching the data
    // of other cases.
    test::TempInstallation fixture;
    auto db = fixture.ConnectMain();
    // The bDeleted seeds mix False, True and 0, so each spelling goes through the rewrite. Task 2
    // is the only deleted one. This is why "cid in (3,7,) and not bDeleted" yields just 1: task 2
    // is deleted and task 3 has cid 5.
    for (const char* seed :
         {"Insert Into category (id, fid, name) Values (3, 0, 'c3'), (5, 0, 'c5'), (7, 3, 'c7')",
          "Insert Into tasklib (id, name, cid, bDeleted) Values (1, 'a', 3, False), "
          "(2, 'b', 7, True), (3, 'c', 5, 0)",
          "Insert Into rules (id, tid, fid) Values (1, 1, 0), (2, 1, 1), (3, 2, 0)"}) {
        db->Execute(seed);
    }
    const StatementCase& c = GetParam();
    // An empty check means the statement is itself the query.
    if (*c.check == '\0') {
        EXPECT_EQ(test::Column(*db, c.statement), c.expected);
    } else {
        db->Execute(c.statement);
        EXPECT_EQ(test::Column(*db, c.check), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SystemStatements, AccessStatement,
    testing::Values(
        StatementCase{"Select * From tasklib where cid in (3,7,) and not bDeleted", "", "1"},
        StatementCase{"Select * From tasklib where bDeleted", "", "2"},
        StatementCase{"Select * From tasklib where 1", "", "1,2,3"},
        StatementCase{"select * from tasklib where 0", "", ""},
        StatementCase{"Select * From category where fid = 0", "", "3,5"},
        StatementCase{"Select id from category where fid =3", "", "7"},
        StatementCase{"Select * From Rules where tid = 1 and fid =0", "", "1"},
        StatementCase{"Select [NAME] From [TaskLib] where [ID]=3", "", "c"},
        StatementCase{"Update tasklib set bDeleted=True where id=1",
                      "Select id from tasklib where bDeleted order by id", "1,2"},
        StatementCase{"Update tasklib set bDeleted = False",
                      "Select id from tasklib where bDeleted", ""},
        StatementCase{"Update tasklib Set bDeleted=False where id=2",
                      "Select id from tasklib where bDeleted", ""},
        StatementCase{"Delete * From tasklib where id = 1", "Select id From TaskLib order by id",
                      "2,3"},
        StatementCase{"Delete * From rules where tid = 1", "Select ID From Rules order by id", "3"},
        StatementCase{"Update tasklib set fDate = '2024/1/2 3:04:05' where id=1",
                      "Select fdate From tasklib where id=1", "2024/1/2 3:04:05"},
        StatementCase{"Update tasklib set cid =0 where cid in (3,7,)",
                      "Select id From tasklib where cid = 0 order by id", "1,2"},
        StatementCase{"Delete * From category where id in (3,7,)",
                      "Select id From category order by id", "5"},
        StatementCase{"Create Table data(ID counter, [标题1] Memo, 搜集时间2 Char(20))",
                      "Select name From pragma_table_info('data')", "ID,标题1,搜集时间2"}));

} // namespace
} // namespace tarvik
