// Per-task settings in `taskopts`: reading and writing, their travel with save, open and copy,
// files written before the table existed, and the checking of request header lines.
#include "TaskOptions.h"
#include "TConn.h"
#include "TaskFiles.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Two header lines joined by a newline; every read must return this text unchanged.
constexpr const char* HeaderLines = "Cookie: a=1\nReferer: http://r.invalid/";

class TaskOptionsTest : public testing::Test {
protected:
    // Task 4 and its one top-level rule give SaveTask and CopyTask a task to write.
    void SetUp() override {
        m_main->Execute("Insert Into tasklib (id, name, dUrl) Values (4, '任务', 'http://h/')");
        m_main->Execute("Insert Into rules (id, tid, fid, rType, rName) Values (10, 4, 0, 0, 'a')");
    }
    // A file as the program wrote it before the settings table existed.
    void WithoutTable(const std::string& path) {
        // Dropping the table through a separate connection makes the file look like one written
        // before the settings table existed.
        m_fixture.Connect(path)->Execute("DROP TABLE taskopts");
    }

    test::TempInstallation m_fixture;
    std::unique_ptr<DbConnection> m_main = m_fixture.ConnectMain();
};

TEST_F(TaskOptionsTest, WritesReplacesAndRemovesASetting) {
    // A setting that was never written reads as empty text.
    EXPECT_EQ(TaskOptions::Read(*m_main, "4", TaskOptions::Headers), "");
    TaskOptions::Write(*m_main, "4", TaskOptions::Headers, HeaderLines);
    EXPECT_EQ(TaskOptions::Read(*m_main, "4", TaskOptions::Headers), HeaderLines);
    // A second write replaces the value, so the table then holds only the new one.
    TaskOptions::Write(*m_main, "4", TaskOptions::Headers, "Cookie: b=2");
    EXPECT_EQ(test::Column(*m_main, "Select value From taskopts"), "Cookie: b=2");
    // Writing empty text removes the row instead of storing an empty value.
    TaskOptions::Write(*m_main, "4", TaskOptions::Headers, "");
    EXPECT_EQ(test::Column(*m_main, "Select count(*) From taskopts"), "0");
}

TEST_F(TaskOptionsTest, AnOlderMainDatabaseOpensAndGetsTheTable) {
    // The main connection is closed before another connection changes its file.
    m_main->Close();
    WithoutTable(m_fixture.DataFile("main.mdb"));
    const auto old = m_fixture.ConnectMain();
    // Reading from a main database that has no table gives empty text, not an error.
    EXPECT_EQ(TaskOptions::Read(*old, "4", TaskOptions::Headers), "");
    // Opening through TConn must add the empty table and keep the existing task row.
    TConn conn(m_fixture.AppPath());
    conn.Open();
    EXPECT_EQ(test::Column(conn.sConn(), "Select count(*) From taskopts"), "0");
    EXPECT_EQ(test::Column(conn.sConn(), "Select name From tasklib"), "任务");
}

TEST_F(TaskOptionsTest, SettingsTravelWithSaveOpenAndCopy) {
    TaskOptions::Write(*m_main, "4", TaskOptions::Headers, HeaderLines);
    const std::string file = m_fixture.AppPath() + "t.tsk";
    ASSERT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *m_main, "4", file),
              TaskFiles::SaveResult::Saved);
    // In the saved file the task is numbered 1, not 4, and the setting is stored under the name
    // "headers".
    EXPECT_EQ(test::Column(*m_fixture.Connect(file), "Select tid||'|'||name From taskopts"),
              "1|headers");
    // OpenTask and CopyTask return the new id as text, and the setting goes with it.
    const std::string opened = TaskFiles::OpenTask(*m_main, file);
    EXPECT_EQ(TaskOptions::Read(*m_main, opened, TaskOptions::Headers), HeaderLines);
    const std::string copied = TaskFiles::CopyTask(*m_main, "4", "副本");
    EXPECT_EQ(TaskOptions::Read(*m_main, copied, TaskOptions::Headers), HeaderLines);
    // DeleteTask removes only the copy's settings; task 4 keeps its own.
    TaskOptions::DeleteTask(*m_main, copied);
    EXPECT_EQ(TaskOptions::Read(*m_main, copied, TaskOptions::Headers), "");
    EXPECT_EQ(TaskOptions::Read(*m_main, "4", TaskOptions::Headers), HeaderLines);
}

// The record selector is two rows, read and written together; anything but a known type with a
// text reads as none, and none removes both rows.
TEST_F(TaskOptionsTest, RecordSelectionIsTwoRowsReadAndWrittenTogether) {
    using Selection = TaskOptions::RecordSelection;
    EXPECT_EQ(TaskOptions::ReadRecordSelection(*m_main, "4").type, 0);
    // One call writes two rows, record_sel_type and record_selector.
    TaskOptions::WriteRecordSelection(*m_main, "4", Selection{2, "//tr[td]"});
    EXPECT_EQ(test::Column(*m_main, "Select name||'='||value From taskopts order by name"),
              "record_sel_type=2,record_selector=//tr[td]");
    const Selection read = TaskOptions::ReadRecordSelection(*m_main, "4");
    EXPECT_EQ(read.type, 2);
    EXPECT_EQ(read.text, "//tr[td]");

    const std::string file = m_fixture.AppPath() + "r.tsk";
    ASSERT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *m_main, "4", file),
              TaskFiles::SaveResult::Saved);
    for (const std::string& id :
         {TaskFiles::OpenTask(*m_main, file), TaskFiles::CopyTask(*m_main, "4", "副本")}) {
        EXPECT_EQ(TaskOptions::ReadRecordSelection(*m_main, id).text, "//tr[td]");
    }

    struct Case {
        const char* type;
        const char* text;
    };
    // Each pair is written row by row through Write, bypassing WriteRecordSelection. Type 3, type
    // "x", type 1 without text and an empty type all read back as no selection.
    for (const Case& stored : {Case{"3", "li"}, Case{"x", "li"}, Case{"1", ""}, Case{"", "li"}}) {
        TaskOptions::Write(*m_main, "4", TaskOptions::RecordSelType, stored.type);
        TaskOptions::Write(*m_main, "4", TaskOptions::RecordSelector, stored.text);
        const Selection none = TaskOptions::ReadRecordSelection(*m_main, "4");
        EXPECT_EQ(none.type, 0) << stored.type << " " << stored.text;
        EXPECT_EQ(none.text, "") << stored.type << " " << stored.text;
    }
    // Writing type 0, an empty text or type 5 over a valid selection removes both rows of task 4.
    for (const Selection& none : {Selection{0, "li"}, Selection{1, ""}, Selection{5, "li"}}) {
        TaskOptions::WriteRecordSelection(*m_main, "4", Selection{1, "li"});
        TaskOptions::WriteRecordSelection(*m_main, "4", none);
        EXPECT_EQ(test::Column(*m_main, "Select count(*) From taskopts where tid=4"), "0");
    }
}

// Task files written before the table existed, in both directions.
TEST_F(TaskOptionsTest, OlderTaskFilesOpenAndTakeSettings) {
    const std::string file = m_fixture.AppPath() + "old.tsk";
    ASSERT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *m_main, "4", file),
              TaskFiles::SaveResult::Saved);
    // An older file without the table still opens: the task name arrives and the setting reads
    // empty.
    WithoutTable(file);
    const std::string opened = TaskFiles::OpenTask(*m_main, file);
    EXPECT_EQ(test::Column(*m_main, "Select name From tasklib where id=" + opened), "任务");
    EXPECT_EQ(TaskOptions::Read(*m_main, opened, TaskOptions::Headers), "");

    // Even with the table also dropped from task_mb.tsk_ in the data folder, the saved file must
    // carry the headers under task id 1.
    WithoutTable(m_fixture.DataFile("task_mb.tsk_"));
    TaskOptions::Write(*m_main, "4", TaskOptions::Headers, HeaderLines);
    const std::string saved = m_fixture.AppPath() + "new.tsk";
    ASSERT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *m_main, "4", saved),
              TaskFiles::SaveResult::Saved);
    EXPECT_EQ(TaskOptions::Read(*m_fixture.Connect(saved), "1", TaskOptions::Headers), HeaderLines);
}

TEST(TaskHeadersTest, SplitsLinesAndChecksThem) {
    // Trailing blanks and the carriage return are trimmed, and empty lines are dropped.
    EXPECT_EQ(TaskOptions::HeaderLines("Cookie: a=1 \n\nReferer: x\r\n"),
              (std::vector<std::string>{"Cookie: a=1", "Referer: x"}));
    // An empty result from CheckHeaders means the text is accepted. A missing colon, an empty or
    // spaced name, a bare carriage return, a control byte and a line starting with a blank are
    // rejected, while a line of only a tab counts as empty.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"Cookie: a=1\nX-Token: abc", true},
        {"Accept-Language: zh-CN,zh;q=0.9", true},
        {"Cookie a=1", false},
        {": value", false},
        {"Bad Name: x", false},
        {"Cookie: a=1\rInjected: 1", false},
        {"Cookie: a\x01", false},
        {"Cookie: a=1\n b=2", false},
        {"Cookie: a=1\n\t\nReferer: x", true},
    };
    for (const auto& [text, good] : cases) {
        EXPECT_EQ(TaskOptions::CheckHeaders(text).empty(), good) << text;
    }
}

} // namespace
} // namespace tarvik
