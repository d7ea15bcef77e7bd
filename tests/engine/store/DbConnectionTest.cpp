// The database layer on real files: opening, reading by name or position, appending, editing,
// schema lists, transactions and reopening.
#include "ConnectionText.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "TConn.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik {
namespace {

TEST(ConnectionText, NamesFileAndDirectory) {
    const std::string text = ConnectionText::Make("/app/data/main.mdb", "/app/");
    EXPECT_EQ(text, "UID=admin;Provider=MSDASQL.1;Extended Properties=\"DBQ=/app/data/main.mdb;"
                    "DefaultDir=/app/;Driver={Driver do Microsoft Access (*.mdb)};"
                    "FIL=MS Access;\"");
    EXPECT_EQ(ConnectionText::DatabaseFile(text), "/app/data/main.mdb");
    EXPECT_EQ(ConnectionText::DefaultDir(text), "/app/");
}

TEST(DbConnection, OpensBackslashAndRelativePaths) {
    test::TempInstallation fixture;
    for (const std::string& file :
         {fixture.AppPath() + "data\\main.mdb", std::string("data/main.mdb")}) {
        const auto db = DbConnection::Create(ConnectionText::Make(file, fixture.AppPath()));
        EXPECT_NO_THROW(db->Open()) << file;
        EXPECT_TRUE(db->IsOpen());
    }
}

TEST(DbConnection, RefusesMissingFilesAndFilesThatAreNoDatabase) {
    test::TempInstallation fixture;
    EXPECT_THROW(fixture.Connect(fixture.DataFile("none.mdb"))->Open(), DbError);
    EXPECT_FALSE(std::filesystem::exists(fixture.DataFile("none.mdb")));
    std::ofstream(fixture.DataFile("text.tsk")) << "this is not a database, just some text";
    const auto db = fixture.Connect(fixture.DataFile("text.tsk"));
    EXPECT_THROW(db->Open(), DbError);
    EXPECT_FALSE(db->IsOpen());
}

TEST(DbConnection, ReadsColumnsByNameInAnyCaseAndByPosition) {
    test::TempInstallation fixture;
    const auto db = fixture.ConnectMain();
    db->Execute(
        "Insert Into tasklib (name, dUrl, charset, bFull) Values ('名称', 'http://x/*', 1, True)");
    const auto query = db->OpenQuery("Select * from TASKLIB");
    ASSERT_FALSE(query->Eof());
    EXPECT_EQ(query->Text("NAME"), "名称");
    EXPECT_EQ(query->Gbk("name"), "\xC3\xFB\xB3\xC6");
    EXPECT_EQ(query->Text("durl"), "http://x/*");
    EXPECT_EQ(query->Int("CharSet"), 1);
    EXPECT_TRUE(query->Bool("bfull"));
    EXPECT_FALSE(query->Bool("BDELETED"));
    EXPECT_EQ(query->Text("fDate"), ""); // null reads as empty
    EXPECT_EQ(query->FieldName(1), "name");
    EXPECT_EQ(query->Field(1).AsText(), "名称");
    EXPECT_THROW(query->Field("nope"), DbError);
    query->Next();
    EXPECT_TRUE(query->Eof());
    EXPECT_THROW(query->Field(0), DbError);
}

TEST(DbConnection, AppendsAndEditsRowsThroughAQuery) {
    test::TempInstallation fixture;
    const auto db = fixture.ConnectMain();
    const auto query = db->OpenQuery("Select * From category where 0");
    query->Append();
    query->SetField("NAME", DbValue("新类"));
    query->SetField("fid", DbValue(0));
    query->Post();
    const std::int64_t id = query->Int("id");
    EXPECT_GT(id, 0);

    const auto again = db->OpenQuery("Select * From category where id=" + std::to_string(id));
    ASSERT_EQ(again->RecordCount(), 1);
    again->Edit();
    again->SetField("name", DbValue("改名"));
    again->Post();
    EXPECT_EQ(again->Text("name"), "改名");
    EXPECT_EQ(test::Column(*db, "Select name From category"), "改名");

    const auto joined = db->OpenQuery("Select t.id, c.name From tasklib t, category c");
    EXPECT_THROW(joined->Append(), DbError);
}

TEST(DbConnection, ListsTablesWithoutSystemTablesAndColumnsInOrder) {
    test::TempInstallation fixture;
    const auto db = fixture.ConnectMain();
    db->Execute("Create View v As Select id From tasklib");
    EXPECT_EQ(db->TableNames(),
              (std::vector<std::string>{"category", "rules", "tasklib", "taskopts", "v"}));
    EXPECT_EQ(db->ColumnNames("TaskLib"),
              (std::vector<std::string>{"id", "name", "cid", "info", "dUrl", "dUrlb", "dUrle",
                                        "charset", "bFull", "fDate", "bDeleted"}));
    EXPECT_TRUE(db->ColumnNames("a]b").empty());
}

TEST(DbConnection, InsertLearnsTheNewIdAndBindsValuesAsValues) {
    test::TempInstallation fixture;
    const auto db = fixture.ConnectMain();
    const std::string hostile = "x'); Delete From tasklib; --";
    const std::int64_t first = db->Insert("tasklib", {{"name", DbValue(hostile)}});
    const std::int64_t second = db->Insert("tasklib", {});
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(test::Column(*db, "Select name From tasklib where id=" + std::to_string(first)),
              hostile);
    EXPECT_EQ(test::Column(*db, "Select bDeleted From tasklib where id=" + std::to_string(second)),
              "0");
}

TEST(DbConnection, TransactionsRollBackUnlessCommittedAndNest) {
    test::TempInstallation fixture;
    const auto db = fixture.ConnectMain();
    {
        DbTransaction outer(*db);
        db->Execute("Insert Into category (name) Values ('kept')");
        {
            DbTransaction inner(*db);
            db->Execute("Insert Into category (name) Values ('dropped')");
        }
        outer.Commit();
    }
    {
        DbTransaction dropped(*db);
        db->Execute("Insert Into category (name) Values ('dropped too')");
    }
    EXPECT_EQ(test::Column(*db, "Select name From category"), "kept");
}

TEST(DbConnection, ReopensOnUseAfterClose) {
    test::TempInstallation fixture;
    const auto db = fixture.ConnectMain();
    db->Execute("Insert Into category (name) Values ('a')");
    db->Close();
    EXPECT_FALSE(db->IsOpen());
    EXPECT_EQ(test::Column(*db, "Select name From category"), "a");
    EXPECT_TRUE(db->IsOpen());
}

TEST(DbConnection, RejectsBadStatementsAndSeveralStatementsInOne) {
    test::TempInstallation fixture;
    const auto db = fixture.ConnectMain();
    EXPECT_THROW(db->Execute("Select * From nothing"), DbError);
    EXPECT_THROW(db->Execute("Delete From category; Delete From tasklib"), DbError);
    EXPECT_THROW(db->Execute("Select ?", {}), DbError);
    EXPECT_EQ(db->Execute("Update category set name = ? where id = ?", {DbValue("x"), DbValue(1)}),
              0);
}

TEST(DbConnection, RepeatedTextsStayCorrectAcrossSchemaChangesAndReopening) {
    test::TempInstallation fixture;
    const auto db = fixture.ConnectMain();
    const std::string insert = "Insert Into category (fid, name) Values (?, ?)";
    for (int i = 0; i < 3; ++i) {
        db->Execute(insert, {DbValue(i), DbValue("c" + std::to_string(i))});
    }
    const std::string select = "Select * From category where id = 1";
    EXPECT_EQ(db->OpenQuery(select)->FieldCount(), 3);
    db->Execute("Alter Table category Add Column extra TEXT");
    EXPECT_EQ(db->OpenQuery(select)->FieldCount(), 4);
    db->Close();
    db->Execute(insert, {DbValue(9), DbValue("after")});
    EXPECT_EQ(test::Column(*db, "Select name From category order by id"), "c0,c1,c2,after");
}

TEST(DbConnection, TheMainConnectionOpensAgainAfterItWasClosed) {
    test::TempInstallation fixture;
    TConn conn(fixture.AppPath());
    conn.Open();
    conn.sConn().Execute("Insert Into category (name) Values ('x')");
    conn.sConn().Close(); // as compaction does
    EXPECT_EQ(test::Column(conn.sConn(), "Select name From category"), "x");

    std::filesystem::remove(fixture.DataFile("main.mdb"));
    TConn missing(fixture.AppPath());
    EXPECT_THROW(missing.Open(), DbError);
    EXPECT_STREQ(TConn::OpenFailedMessage, "系统数据库被破坏，请重新安装本程序！");
}

TEST(DbConnection, AnotherConnectionSeesCommittedRowsWhileOneWrites) {
    test::TempInstallation fixture;
    const auto writer = fixture.ConnectMain();
    const auto reader = fixture.ConnectMain();
    DbTransaction transaction(*writer);
    writer->Execute("Insert Into category (name) Values ('pending')");
    EXPECT_EQ(test::Column(*reader, "Select name From category"), "");
    transaction.Commit();
    EXPECT_EQ(test::Column(*reader, "Select name From category"), "pending");
}

} // namespace
} // namespace tarvik
