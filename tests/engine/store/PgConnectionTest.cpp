// The database layer on a throwaway PostgreSQL server: the main tables made as in data/main.mdb,
// the same operations as on the SQLite files, a task's tables beside the main ones, and the
// failures a wrong URL, a refused connection or a missing database give.
#include "ConnectionText.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "PgServer.h"
#include "ResultDatabase.h"
#include "ResultRecords.h"
#include "RuleRows.h"
#include "ServerSchema.h"
#include "TConn.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tarvik {
namespace {

// A main database on the server, made through TConn as the program makes it on first use.
class PgMain : public testing::Test {
protected:
    void SetUp() override {
        m_url = test::PgServer::Shared().NewDatabase();
        m_conn = std::make_unique<TConn>(m_fixture.AppPath(), m_url);
        m_conn->Open();
    }
    DbConnection& Db() { return m_conn->sConn(); }
    std::unique_ptr<DbConnection> Task(const std::string& id) {
        return DbConnection::Create(ConnectionText::MakeServer(m_url, id));
    }

    test::TempInstallation m_fixture;
    std::string m_url;
    std::unique_ptr<TConn> m_conn;
};

TEST_F(PgMain, HoldsTheMainTablesWithTheColumnsOfTheTemplate) {
    const auto file = m_fixture.ConnectMain();
    EXPECT_EQ(Db().TableNames(), file->TableNames());
    EXPECT_EQ(Db().TableNames(), ServerSchema::MainTables());
    for (const std::string& table : file->TableNames()) {
        std::vector<std::string> columns = file->ColumnNames(table);
        for (std::string& column : columns) {
            std::transform(column.begin(), column.end(), column.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
        EXPECT_EQ(Db().ColumnNames(table), columns) << table;
    }
    EXPECT_FALSE(ServerSchema::EnsureMain(Db(), m_fixture.AppPath())); // made once only

    // A cache of the files' own (the task list's figures) stays with the files.
    file->Execute("Create Table taskfigures(tid INTEGER PRIMARY KEY, stamp TEXT)");
    const auto other = test::PgServer::Shared().NewMainDatabase(m_fixture.AppPath());
    EXPECT_EQ(other->TableNames(), ServerSchema::MainTables());
}

// Main tables an earlier version made on the server gain the later rule columns, 0 in every row.
TEST_F(PgMain, OlderMainTablesGainTheRuleColumns) {
    for (const char* column : {"bEntity", "bTrim", "rlSelType", "rlSelector"}) {
        Db().Execute(std::string("ALTER TABLE rules DROP COLUMN ") + column);
    }
    Db().Execute("Insert Into rules (tid, fid, rType, rName) Values (4, 0, 0, 'a')");
    TConn again(m_fixture.AppPath(), m_url);
    again.Open();
    EXPECT_EQ(test::Column(again.sConn(),
                           "Select rName||bEntity||bTrim||rlSelType||ifnull(rlSelector, '-') "
                           "From rules"),
              "a000-");
    // The selector columns carry a rule's selector like any other column.
    RlTNode rule;
    rule.rName = "链接";
    rule.rlSelType = 1;
    rule.rlSelector = "td:nth-child(2) > a::attr(href)";
    RuleRows::Insert(again.sConn(), rule, 0, 5);
    const auto level = RuleRows::Level(again.sConn(), "5", "0", RuleRows::Texts::Gbk);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0].second.rlSelType, 1);
    EXPECT_EQ(level[0].second.rlSelector, rule.rlSelector);
}

TEST_F(PgMain, ReadsColumnsByNameInAnyCaseAndByPosition) {
    Db().Execute(
        "Insert Into tasklib (name, dUrl, charset, bFull) Values ('名称', 'http://x/*', 1, True)");
    const auto query = Db().OpenQuery("Select * from TASKLIB");
    ASSERT_FALSE(query->Eof());
    EXPECT_EQ(query->Text("NAME"), "名称");
    EXPECT_EQ(query->Gbk("name"), "\xC3\xFB\xB3\xC6");
    EXPECT_EQ(query->Int("CharSet"), 1);
    EXPECT_TRUE(query->Bool("bfull"));
    EXPECT_FALSE(query->Bool("BDELETED"));
    EXPECT_TRUE(query->Field("fDate").IsNull());
    EXPECT_EQ(query->Field("id").GetKind(), DbValue::Kind::Integer);
    query->Next();
    EXPECT_TRUE(query->Eof());
}

TEST_F(PgMain, AppendsAndEditsRowsThroughAQuery) {
    const auto query = Db().OpenQuery("Select * From category where 0");
    query->Append();
    query->SetField("NAME", DbValue("新类"));
    query->SetField("fid", DbValue(0));
    query->Post();
    const std::int64_t id = query->Int("id");
    EXPECT_GT(id, 0);
    const auto again = Db().OpenQuery("Select * From category where id=" + std::to_string(id));
    ASSERT_EQ(again->RecordCount(), 1);
    again->Edit();
    again->SetField("name", DbValue("改名"));
    again->Post();
    EXPECT_EQ(test::Column(Db(), "Select name From category"), "改名");
    EXPECT_THROW(Db().OpenQuery("Select t.id, c.name From tasklib t, category c")->Append(),
                 DbError);
}

TEST_F(PgMain, InsertLearnsTheNewIdAndBindsValuesAsValues) {
    const std::string hostile = "x'); Delete From tasklib; --";
    const std::int64_t first = Db().Insert("tasklib", {{"name", DbValue(hostile)}});
    const std::int64_t second = Db().Insert("tasklib", {});
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(test::Column(Db(), "Select name From tasklib where id=" + std::to_string(first)),
              hostile);
    EXPECT_EQ(Db().Insert("taskopts", {{"tid", DbValue(1)}, {"name", DbValue("a")}}), 0);
    EXPECT_EQ(Db().Execute("Update tasklib set name = ? where id in (?, ?,)",
                           {DbValue("n"), DbValue(first), DbValue(second)}),
              2);
    EXPECT_TRUE(Db().HasRow("Select 1 From tasklib where name like ?", {DbValue("N")}));
}

TEST_F(PgMain, TransactionsRollBackUnlessCommittedAndNest) {
    {
        DbTransaction outer(Db());
        Db().Execute("Insert Into category (name) Values ('kept')");
        {
            DbTransaction inner(Db());
            Db().Execute("Insert Into category (name) Values ('dropped')");
        }
        outer.Commit();
    }
    {
        DbTransaction dropped(Db());
        Db().Execute("Insert Into category (name) Values ('dropped too')");
    }
    EXPECT_EQ(test::Column(Db(), "Select name From category"), "kept");
}

// Statements sent without waiting go on with what follows; the first failure among them throws
// at the next read or at the commit, undoes the whole transaction (or its savepoint only), and
// leaves the connection usable.
TEST_F(PgMain, SentStatementsFailAtTheNextReadOrTheCommitAndUndoTheirTransaction) {
    const auto names = [this] {
        std::string text;
        Db().ReadRows("Select name From category order by id", {}, [&text](const auto& row) {
            text += row[0].AsText() + ";";
            return true;
        });
        return text;
    };
    const std::string insert = "Insert Into category (name) Values (?)";
    {
        DbTransaction transaction(Db());
        Db().Send(insert, {DbValue("a")});
        EXPECT_EQ(names(), "a;"); // a read sees what was sent before it
        Db().Send(insert, {DbValue("b")});
        transaction.Commit();
    }
    EXPECT_EQ(names(), "a;b;");
    {
        DbTransaction transaction(Db());
        Db().Send(insert, {DbValue("c")});
        Db().Send("Insert Into nothing (name) Values (?)", {DbValue("x")});
        Db().Send(insert, {DbValue("d")});
        try {
            transaction.Commit();
            ADD_FAILURE() << "the commit of a failed statement succeeded";
        } catch (const DbError& error) {
            EXPECT_NE(std::string(error.what()).find("nothing"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(names(), "a;b;");
    {
        DbTransaction transaction(Db());
        Db().Send(insert, {DbValue("e")});
        Db().Send("Update nothing set name = 'x'");
        EXPECT_THROW(names(), DbError);
    }
    EXPECT_EQ(names(), "a;b;");
    {
        DbTransaction outer(Db());
        Db().Send(insert, {DbValue("f")});
        {
            DbTransaction inner(Db());
            Db().Send(insert, {DbValue("g")});
            Db().Send("Delete From nothing");
            EXPECT_THROW(inner.Commit(), DbError);
        }
        Db().Send(insert, {DbValue("h")});
        outer.Commit();
    }
    EXPECT_EQ(names(), "a;b;f;h;");
    Db().Send("Delete From category");
    for (int i = 0; i < 1000; ++i) { // more than are ever queued unread
        Db().Send(insert, {DbValue(std::to_string(i))});
    }
    EXPECT_EQ(test::Column(Db(), "Select count(*) From category"), "1000");
}

TEST_F(PgMain, ReopensOnUseAfterCloseAndRejectsBadStatements) {
    Db().Execute("Insert Into category (name) Values ('a')");
    Db().Close();
    EXPECT_EQ(test::Column(Db(), "Select name From category"), "a");
    EXPECT_THROW(Db().Execute("Select * From nothing"), DbError);
    EXPECT_THROW(Db().Execute("Delete From category; Delete From tasklib"), DbError);
    EXPECT_EQ(Db().Execute("PRAGMA cache_size = 10"), 0); // the embedded engine's tuning only
}

TEST_F(PgMain, ATaskHasItsOwnTablesBesideTheMainOnes) {
    const auto task = Task("12");
    ServerSchema::CreateTaskTables(
        *task, m_fixture.AppPath(),
        "Create Table data(ID counter, [标题1] Memo, 搜集时间2 Char(20))");
    EXPECT_EQ(task->TableNames(), (std::vector<std::string>{"data", "urls"}));
    EXPECT_EQ(task->ColumnNames("data"), (std::vector<std::string>{"id", "标题1", "搜集时间2"}));
    EXPECT_EQ(task->ColumnNames("urls"), (std::vector<std::string>{"url", "acount", "vcount"}));
    task->Execute("Insert Into urls (url, aCount) Values (?, ?)",
                  {DbValue("http://a/"), DbValue(2)});
    EXPECT_EQ(task->Insert("data", {{"标题1", DbValue("t")}}), 1);
    task->Execute("Update urls set vCount = vCount + ? where url = ?",
                  {DbValue(2), DbValue("http://a/")});
    const auto totals = task->OpenQuery("Select total(aCount), total(vCount) From urls");
    EXPECT_EQ(totals->Field(0).AsInt(), 2);
    EXPECT_EQ(totals->Field(1).AsInt(), 2);
    const auto row = task->OpenQuery("Select * From data");
    row->Edit();
    row->SetField("标题1", DbValue("u"));
    row->Post();
    EXPECT_EQ(test::Column(*task, "Select [标题1] From data"), "u");

    EXPECT_EQ(Db().TableNames(), m_fixture.ConnectMain()->TableNames()); // no task's table
    EXPECT_EQ(test::Column(*Task("13"), "Select count(*) From information_schema.tables "
                                        "where table_name like 'task_12%'"),
              "2");
    ServerSchema::DropTaskTables(*task);
    EXPECT_TRUE(task->TableNames().empty());
}

// A worker's batch goes in as one statement of a column an array: every value comes back as
// written, quotes, backslashes, braces and separators included, in the batch's order.
TEST_F(PgMain, ABatchOfRecordsKeepsEveryValueAndItsOrder) {
    const auto task = Task("8");
    ServerSchema::CreateTaskTables(
        *task, m_fixture.AppPath(),
        "Create Table data(ID counter, [标题1] Memo, [内容2] Memo, 搜集时间3 Char(20))");
    const std::vector<std::vector<std::string>> records = {
        {"plain", "\xD6\xD0", "2026/12/13 8:00:00"}, // "中" in the engine's code page
        {"a \"quoted\" \\ back\\slash", "{braces}, commas", ""},
        {"NULL", "line\r\nbreak\ttab", "x"},
        {"", " spaced ", "'single'"}};
    std::vector<ResultDatabase::RecordRow> rows;
    for (const auto& record : records) {
        rows.push_back(ResultDatabase::RowOf(record));
    }
    std::vector<ResultDatabase::RecordRow*> batch;
    for (ResultDatabase::RecordRow& row : rows) {
        batch.push_back(&row);
    }
    ResultDatabase db(m_fixture.AppPath(), "8", m_url);
    {
        DbTransaction transaction(db.Connection());
        db.AppendRecords(batch);
        EXPECT_EQ(db.LastRecordId(), 4);
        transaction.Commit();
    }
    std::vector<std::vector<std::string>> stored;
    task->ReadRows("Select * From data order by ID", {}, [&stored](const auto& row) {
        stored.push_back({row[1].AsGbk(), row[2].AsGbk(), row[3].AsGbk()});
        return true;
    });
    EXPECT_EQ(stored, records);
    ResultDatabase::RecordRow short_ = ResultDatabase::RowOf(std::vector<std::string>{"only one"});
    ResultDatabase::RecordRow* const wrong[] = {&short_};
    EXPECT_THROW(db.AppendRecords(wrong), DbError);
}

// The browser's and the exports' reads of a task's records give the same answers on the
// server's tables as on the task's file.
TEST_F(PgMain, RecordsReadTheSameAsFromTheFile) {
    const std::string creation = "Create Table data(ID counter, [标题1] Memo, [内容2] Memo)";
    const auto file = m_fixture.Connect(m_fixture.DataFile("Task_5.mdb"));
    std::ofstream(m_fixture.DataFile("Task_5.mdb")).close();
    file->Execute(creation);
    const auto task = Task("5");
    ServerSchema::CreateTaskTables(*task, m_fixture.AppPath(), creation);
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"Beta", "x"},      {"alpha", nullptr}, {"50%_off", "b"},
        {"gamma", "Alpha"}, {"甲", "beta"},     {"", "z"}};
    for (const auto& [title, content] : rows) {
        const DbValue body = content == nullptr ? DbValue() : DbValue(content);
        file->Insert("data", {{"标题1", DbValue(title)}, {"内容2", body}});
        task->Insert("data", {{"标题1", DbValue(title)}, {"内容2", body}});
    }
    ResultRecords onFile(ResultDatabase::ConnectionTextOf(m_fixture.AppPath(), "5", ""));
    ResultRecords onServer(ResultDatabase::ConnectionTextOf(m_fixture.AppPath(), "5", m_url));
    const auto texts = [](const std::vector<ResultRecords::Row>& page) {
        std::string text;
        for (const auto& row : page) {
            for (const DbValue& value : row) {
                text += value.AsText() + "|";
            }
            text += "\n";
        }
        return text;
    };
    EXPECT_EQ(onServer.Count(), 6);
    for (const RecordView& view :
         {RecordView{}, RecordView{"", 0, true}, RecordView{"ALPHA"}, RecordView{"%"},
          RecordView{"_", 1, false}, RecordView{"", 1, false}, RecordView{"", 2, true},
          RecordView{"a", 2, false}}) {
        const std::string name =
            view.filter + "/" + std::to_string(view.sortColumn) + (view.descending ? "d" : "a");
        EXPECT_EQ(onServer.Count(view), onFile.Count(view)) << name;
        EXPECT_EQ(onServer.Ids(view), onFile.Ids(view)) << name;
        EXPECT_EQ(texts(onServer.Page(view, 1, 3)), texts(onFile.Page(view, 1, 3))) << name;
        for (std::int64_t id = 1; id <= 6; ++id) {
            EXPECT_EQ(onServer.Neighbour(view, id, true), onFile.Neighbour(view, id, true)) << name;
            EXPECT_EQ(onServer.Neighbour(view, id, false), onFile.Neighbour(view, id, false))
                << name;
        }
    }
    EXPECT_EQ(texts(onServer.PageAfter({}, 2, 2)), texts(onFile.PageAfter({}, 2, 2)));
    EXPECT_EQ(texts({*onServer.Record(2)}), "2|alpha||\n");
    EXPECT_EQ(ResultDatabase::CountTaskRecords(m_fixture.AppPath(), "5", m_url), 6);
    EXPECT_EQ(ResultDatabase::TaskProgressText(m_fixture.AppPath(), "5", m_url), "0.0");
    EXPECT_EQ(ResultDatabase::CountTaskRecords(m_fixture.AppPath(), "6", m_url), 0);
}

TEST(PgFailures, WrongUrlRefusedConnectionAndMissingDatabaseThrowWithoutThePassword) {
    test::PgServer& server = test::PgServer::Shared();
    const std::string refused = "postgresql://me:secret@127.0.0.1:1/x";
    for (const std::string& url : {std::string("mysql://me:secret@host/x"), refused,
                                   server.Url("missing") + "&password=secret"}) {
        const auto db = DbConnection::Create(ConnectionText::MakeServer(url));
        try {
            db->Open();
            ADD_FAILURE() << url;
        } catch (const DbError& error) {
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
        }
        EXPECT_FALSE(db->IsOpen());
    }
}

TEST(PgServerKit, MissingServerProgramsFailTheTestWithTheirNames) {
    setenv("TARVIK_PG_BIN", "/nonexistent/bin", 1);
    try {
        test::PgServer server;
        ADD_FAILURE() << "a server without its programs";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what())
                      .find("PostgreSQL server programs (initdb, pg_ctl, "
                            "createdb) not found"),
                  std::string::npos)
            << error.what();
    }
    unsetenv("TARVIK_PG_BIN");
}

TEST(ConnectionText, NamesAServerAndMasksItsPassword) {
    const std::string text = ConnectionText::MakeServer("postgresql://u:p;w@h/db", "12");
    EXPECT_TRUE(ConnectionText::IsServer(text));
    EXPECT_EQ(ConnectionText::ServerUrl(text), "postgresql://u:p;w@h/db");
    EXPECT_EQ(ConnectionText::ServerTask(text), "12");
    EXPECT_EQ(ConnectionText::ServerTask(ConnectionText::MakeServer("postgres://h/db")), "");
    EXPECT_FALSE(ConnectionText::IsServer(ConnectionText::Make("a.mdb", "/")));
    struct Case {
        const char* url;
        const char* masked;
    };
    for (const Case& c :
         {Case{"postgresql://u:secret@h:5432/db", "postgresql://u:***@h:5432/db"},
          Case{"postgresql://u@h/db?password=secret&sslmode=require",
               "postgresql://u@h/db?password=***&sslmode=require"},
          Case{"postgresql://h/db", "postgresql://h/db"},
          Case{"host=h password=secret dbname=x", "host=h password=*** dbname=x"}}) {
        EXPECT_EQ(ConnectionText::MaskedUrl(c.url), c.masked);
    }
    EXPECT_TRUE(ConnectionText::IsServerUrl("PostgreSQL://h/db"));
    EXPECT_FALSE(ConnectionText::IsServerUrl("file:///x"));
}

} // namespace
} // namespace tarvik
