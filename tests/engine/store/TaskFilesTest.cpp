// Task files: saving into a fresh template copy, opening into the main database, copying.
#include "TaskFiles.h"
#include "DbFile.h"
#include "ResultDatabase.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

class TaskFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // Task 4 has a tree of rules: 10 is a root with rType 1, 11 hangs below 10, and 12 is a
        // second root.
        m_main->Execute(
            "Insert Into tasklib (id, name, cid, dUrl) Values (4, '任务', 3, 'http://h/')");
        m_main->Execute("Insert Into rules (id, tid, fid, rType, rName) Values (10, 4, 0, 1, '@'), "
                        "(11, 4, 10, 0, 'a'), (12, 4, 0, 0, 'b')");
    }

    // Asserts the save succeeded and returns the path, so a call can both save and name the file.
    std::string Save(const std::string& file) {
        EXPECT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *m_main, "4", file),
                  TaskFiles::SaveResult::Saved);
        return file;
    }

    test::TempInstallation m_fixture;
    std::unique_ptr<DbConnection> m_main = m_fixture.ConnectMain();
};

TEST_F(TaskFilesTest, SavingReplacesAnExistingFileWithTheOneTask) {
    const std::string file = m_fixture.AppPath() + "t.tsk";
    // Saving twice onto one file still leaves a single task. The file is replaced, not added to.
    Save(file);
    Save(file);
    const auto tsk = m_fixture.Connect(file);
    // In the file the task becomes id 1 and the rules become 1 to 3, with 11's parent 10 remapped
    // to 1 and tid left null. Fields such as cid and dUrl are kept.
    EXPECT_EQ(test::Column(*tsk, "Select id||name||cid||dUrl From tasklib"), "1任务3http://h/");
    EXPECT_EQ(
        test::Column(
            *tsk, "Select id||':'||fid||':'||rName||':'||ifnull(tid,'-') From rules order by id"),
        "1:0:@:-,2:1:a:-,3:0:b:-");
}

TEST_F(TaskFilesTest, OpeningTwiceAddsTwoTasksWithTheirTrees) {
    const std::string file = Save(m_fixture.AppPath() + "t.tsk");
    // Each open adds a new task with the next free id after 4. The checks below find the rule with
    // rType 1 at the root and its child 'a', so the tree is rebuilt under the new ids.
    const std::string first = TaskFiles::OpenTask(*m_main, file);
    const std::string second = TaskFiles::OpenTask(*m_main, file);
    EXPECT_EQ(first, "5");
    EXPECT_EQ(second, "6");
    for (const std::string& id : {first, second}) {
        EXPECT_EQ(test::Column(*m_main, "Select name||cid From tasklib where id=" + id), "任务3");
        const std::string page = test::Column(*m_main, "Select id From rules where tid=" + id +
                                                           " and fid=0 and rType=1");
        EXPECT_EQ(
            test::Column(*m_main, "Select rName From rules where tid=" + id + " and fid=" + page),
            "a");
        // Opening also creates an empty result database for the task, with progress "0.0" and no
        // records.
        EXPECT_EQ(ResultDatabase::TaskProgressText(m_fixture.AppPath(), id), "0.0");
        EXPECT_EQ(ResultDatabase::CountTaskRecords(m_fixture.AppPath(), id), 0);
    }
}

TEST_F(TaskFilesTest, SavingNeedsTheTemplateAndAWritableTarget) {
    const std::string target = m_fixture.AppPath() + "no/such/dir/t.tsk";
    // A target folder that does not exist, or a file without write permission, gives CopyFailed.
    EXPECT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *m_main, "4", target),
              TaskFiles::SaveResult::CopyFailed);
    const std::string readOnly = Save(m_fixture.AppPath() + "r.tsk");
    // Setting only owner_read replaces the file's permission bits, which takes away write access.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    EXPECT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *m_main, "4", readOnly),
              TaskFiles::SaveResult::CopyFailed);
    std::filesystem::remove(TaskFiles::TemplatePath(m_fixture.AppPath()));
    const std::string file = m_fixture.AppPath() + "t.tsk";
    // Without the template the save reports TemplateMissing, and the target file is never created.
    EXPECT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *m_main, "4", file),
              TaskFiles::SaveResult::TemplateMissing);
    EXPECT_FALSE(DbFile::Exists(file));
    EXPECT_STREQ(TaskFiles::TemplateBrokenMessage,
                 "任务模板文件：[task_mb.tsk_]被破坏，请重新安装本软件！");
    EXPECT_EQ(TaskFiles::CreateFailedMessage("/x/t.tsk"), "创建任务文件：[/x/t.tsk]失败，请重试!");
}

// A file the program has open (the main database, a running task's result database) is not
// replaced under its connection: the save fails and the file keeps its content.
TEST_F(TaskFilesTest, SavingOntoAnOpenDatabaseReplacesNothing) {
    ASSERT_TRUE(ResultDatabase::Create(m_fixture.AppPath(), "4", RuleList()));
    ResultDatabase result(m_fixture.AppPath(), "4");
    result.AppendUrl("http://h/1", 1);
    for (const std::string& target :
         {m_fixture.DataFile("main.mdb"), m_fixture.AppPath() + "data/../data/Task_4.mdb"}) {
        EXPECT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *m_main, "4", target),
                  TaskFiles::SaveResult::CopyFailed)
            << target;
    }
    EXPECT_EQ(test::Column(*m_main, "Select name From tasklib"), "任务");
    m_main->Execute("Update tasklib set name='改后' where id=4");
    // A new connection sees the update, so the main database still works after the refused save.
    EXPECT_EQ(test::Column(*m_fixture.ConnectMain(), "Select name From tasklib"), "改后");
    EXPECT_EQ(test::Column(result.Connection(), "Select url From urls"), "http://h/1");

    // Closed, the file may be replaced.
    result.Close();
    // Once the result database is closed, the same file may be saved over.
    EXPECT_EQ(TaskFiles::SaveTask(m_fixture.AppPath(), *m_main, "4",
                                  ResultDatabase::FilePath(m_fixture.AppPath(), "4")),
              TaskFiles::SaveResult::Saved);
}

TEST_F(TaskFilesTest, CopyingKeepsBlanksAroundTheNameAndIgnoresBlankNames) {
    // An empty name, or one made only of spaces and tabs, returns "" and adds no task, as the
    // count of 1 confirms.
    for (const char* blank : {"", "   ", " \t "}) {
        EXPECT_EQ(TaskFiles::CopyTask(*m_main, "4", blank), "");
    }
    EXPECT_EQ(test::Column(*m_main, "Select count(*) From tasklib"), "1");
    const std::string id = TaskFiles::CopyTask(*m_main, "4", "  新任务 ");
    // The name is kept with its surrounding blanks, the cid is copied, and so are all three rules.
    EXPECT_EQ(test::Column(*m_main, "Select '['||name||']'||cid From tasklib where id=" + id),
              "[  新任务 ]3");
    EXPECT_EQ(test::Column(*m_main, "Select count(*) From rules where tid=" + id), "3");
}

} // namespace
} // namespace tarvik
