// The task rows and categories of the main database: lists by category and recycle bin, the
// bin's marks, deletion for good with the rules, the run date, and the category subtree; on the
// SQLite file and on a PostgreSQL server alike.
#include "TaskLib.h"
#include "Categories.h"
#include "DbError.h"
#include "PgServer.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tarvik {
namespace {

// Categories 3 and 5 at the top, 7 below 3. Tasks 1 (top), 2 (in 3), 3 (in 7), 4 (in 5),
// 5 (in 7, in the recycle bin) and 6 (in a category 99 that does not exist); task 2 and 3 have
// rules.
class TaskLibTest : public testing::TestWithParam<test::Backend> {
protected:
    // Each test gets a fresh installation, and these rows carry explicit ids, so new rows take the
    // next number after them. For example, Insert later returns task 7 after the highest id 6, and
    // Store returns category 8 after 7.
    void SetUp() override {
        m_db->Execute("Insert Into category (id, fid, name) Values (3, 0, '新闻'), (5, 0, '图片'), "
                      "(7, 3, '国内')");
        // Task 5 is the only row in the recycle bin. Task 6 points at category 99, which has no
        // row, so it is the case MapMissingCategory has to handle.
        m_db->Execute("Insert Into tasklib (id, name, cid, bDeleted) Values (1, 'a', 0, False), "
                      "(2, 'b', 3, False), (3, 'c', 7, False), (4, 'd', 5, False), "
                      "(5, 'e', 7, True), (6, 'f', 99, False)");
        // Rule 11 hangs below rule 10 (fid 10), and both belong to task 2. Deleting task 2 for
        // good must take both of them and leave only rule 12, which belongs to task 3.
        m_db->Execute("Insert Into rules (id, tid, fid, rName) Values (10, 2, 0, 'x'), "
                      "(11, 2, 10, 'y'), (12, 3, 0, 'z')");
    }

    // The ids of a query's rows in ascending order (the lists leave the order to the database).
    std::string Ids(std::unique_ptr<DbQuery> query) {
        // Sorting makes the result independent of the order in which the database returns rows.
        // For example, ids 4 and 2 give "2,4", and no rows give "".
        std::vector<std::int64_t> ids;
        for (; !query->Eof(); query->Next()) {
            ids.push_back(query->Int("id"));
        }
        std::sort(ids.begin(), ids.end());
        std::string text;
        for (const std::int64_t id : ids) {
            text += (text.empty() ? "" : ",") + std::to_string(id);
        }
        return text;
    }
    std::string Column(const std::string& sql) { return test::Column(*m_db, sql); }

    test::TempInstallation m_fixture;
    // Members are initialised in declaration order, so the connection is made only after m_fixture
    // has set up the installation; GetParam picks SQLite or PostgreSQL.
    std::unique_ptr<DbConnection> m_db = test::ConnectMain(m_fixture, GetParam());
};

TEST_P(TaskLibTest, ListsFollowTheCategorySubtreeAndTheRecycleBin) {
    // Category 0 lists tasks through the whole tree but leaves out 5, which is in the bin, and 6,
    // whose category is missing. Category 3 takes 3 from its subcategory 7.
    EXPECT_EQ(Ids(TaskLib::OpenCategory(*m_db, 0)), "1,2,3,4");
    EXPECT_EQ(Ids(TaskLib::OpenCategory(*m_db, 3)), "2,3");
    EXPECT_EQ(Ids(TaskLib::OpenCategory(*m_db, 7)), "3");
    // Unlike category 0, the plain list of tasks not in the bin does include task 6.
    EXPECT_EQ(Ids(TaskLib::OpenNotDeleted(*m_db)), "1,2,3,4,6");
    EXPECT_EQ(Ids(TaskLib::OpenDeleted(*m_db)), "5");
    EXPECT_EQ(TaskLib::DeletedIds(*m_db), std::vector<std::string>{"5"});
    EXPECT_EQ(Ids(TaskLib::OpenTask(*m_db, "4")), "4");
    // An unknown id yields an empty query, not an error.
    EXPECT_EQ(Ids(TaskLib::OpenTask(*m_db, "40")), "");
}

TEST_P(TaskLibTest, RecycleBinKeepsRowsUntilDeletedForGood) {
    // Moving to the bin and restoring only change the mark, so ids appear and disappear in
    // DeletedIds. RestoreAll empties the bin of both 2 and 3.
    TaskLib::MoveToRecycleBin(*m_db, "2");
    EXPECT_EQ(TaskLib::DeletedIds(*m_db), (std::vector<std::string>{"2", "5"}));
    TaskLib::Restore(*m_db, "5");
    EXPECT_EQ(TaskLib::DeletedIds(*m_db), std::vector<std::string>{"2"});
    TaskLib::MoveToRecycleBin(*m_db, "3");
    TaskLib::RestoreAll(*m_db);
    EXPECT_TRUE(TaskLib::DeletedIds(*m_db).empty());

    // Task 2 is no longer in the bin here, so deleting for good does not require the mark. It
    // removes rules 10 and 11 along with the row.
    TaskLib::DeleteForGood(*m_db, "2");
    EXPECT_EQ(Column("Select id From tasklib order by id"), "1,3,4,5,6");
    EXPECT_EQ(Column("Select id From rules order by id"), "12");
}

TEST_P(TaskLibTest, RowsAreWrittenAndAGoneTaskIsSaidSo) {
    // Insert takes column values and returns the new id.
    const std::int64_t id = TaskLib::Insert(*m_db, {{"name", "新任务"}, {"cid", 5}});
    EXPECT_EQ(id, 7);
    TaskLib::Update(*m_db, "7", {{"name", "改名"}, {"bFull", true}});
    // On both backends, the true value of bFull reads back as 1 when concatenated.
    EXPECT_EQ(Column("Select name||'|'||cid||'|'||bFull From tasklib where id=7"), "改名|5|1");
    TaskLib::SetRunDate(*m_db, "7", "2024/1/2 3:04:05");
    // The quote inside the value must be stored exactly as written.
    TaskLib::SetRunDate(*m_db, "1", "it's");
    EXPECT_EQ(Column("Select fDate From tasklib where id in (1,7) order by id"),
              "it's,2024/1/2 3:04:05");
    // Updating a task that has no row throws DbError with a message naming id 9. ADD_FAILURE is
    // reached only if nothing is thrown.
    try {
        TaskLib::Update(*m_db, "9", {{"name", "x"}});
        ADD_FAILURE() << "a gone task was updated";
    } catch (const DbError& error) {
        EXPECT_STREQ(error.what(), "任务[9]已不存在");
    }
}

// "1 or 1=1" would match every row if it reached a where clause as text. Every operation must
// throw DbError instead, and the snapshot of id, cid, bin mark and run date must be unchanged
// afterwards.
TEST_P(TaskLibTest, IdsThatAreNoNumbersChangeNothing) {
    const std::string before =
        Column("Select id||'/'||cid||'/'||bDeleted||'/'||ifnull(fDate,'') From tasklib "
               "order by id");
    const std::function<void(const std::string&)> operations[] = {
        [this](const std::string& id) { TaskLib::MoveToRecycleBin(*m_db, id); },
        [this](const std::string& id) { TaskLib::Restore(*m_db, id); },
        [this](const std::string& id) { TaskLib::DeleteForGood(*m_db, id); },
        [this](const std::string& id) { TaskLib::SetRunDate(*m_db, id, "d"); },
        [this](const std::string& id) { TaskLib::OpenTask(*m_db, id); },
        [this](const std::string& id) { TaskLib::MapMissingCategory(*m_db, id); },
    };
    for (const auto& operation : operations) {
        EXPECT_THROW(operation("1 or 1=1"), DbError);
    }
    EXPECT_EQ(Column("Select id||'/'||cid||'/'||bDeleted||'/'||ifnull(fDate,'') From tasklib "
                     "order by id"),
              before);
}

TEST_P(TaskLibTest, TaskOfAMissingCategoryMovesToTheTop) {
    // Task 1 is already at the top and task 2 is in the existing category 3, so both stay. Task 6
    // moves from 99 to 0, and "60" names no task, so it changes nothing.
    for (const char* id : {"1", "2", "6", "60"}) {
        TaskLib::MapMissingCategory(*m_db, id);
    }
    EXPECT_EQ(Column("Select cid From tasklib order by id"), "0,3,7,5,7,0");
}

TEST_P(TaskLibTest, CategoriesReadLevelByLevelAndStore) {
    // Joins each child's id and name. The expected texts rely on children coming back in id order,
    // 3 before 5.
    const auto names = [this](const std::string& parent) {
        std::string text;
        for (const Category& category : Categories::Children(*m_db, parent)) {
            text += std::to_string(category.id) + category.name + ";";
        }
        return text;
    };
    EXPECT_EQ(names("0"), "3新闻;5图片;");
    EXPECT_EQ(names("3"), "7国内;");
    EXPECT_EQ(names("7"), "");
    EXPECT_TRUE(Categories::Exists(*m_db, "7"));
    EXPECT_FALSE(Categories::Exists(*m_db, "99"));

    // The id "-1" stores a new category, which gets 8, below parent 7. Storing "8" again renames
    // it and moves it under 5.
    Categories::Store(*m_db, "-1", "体育", 7);
    EXPECT_EQ(names("7"), "8体育;");
    Categories::Store(*m_db, "8", "足球", 5);
    EXPECT_EQ(names("7"), "");
    EXPECT_EQ(names("5"), "8足球;");
    EXPECT_THROW(Categories::Children(*m_db, "0 or 1=1"), DbError);
}

TEST_P(TaskLibTest, DeletingACategoryTakesItsSubtreeAndMovesItsTasksToTheTop) {
    // Removes 3 together with its child 7. Tasks 2, 3 and 5 move to 0, task 6 keeps 99, and task 5
    // stays in the bin.
    Categories::DeleteSubtree(*m_db, 3);
    EXPECT_EQ(Column("Select id From category order by id"), "5");
    EXPECT_EQ(Column("Select cid From tasklib order by id"), "0,0,0,5,0,99");
    EXPECT_EQ(TaskLib::DeletedIds(*m_db), std::vector<std::string>{"5"});
}

// The naming lambda tells the SQLite and PostgreSQL runs apart in the output.
INSTANTIATE_TEST_SUITE_P(Engines, TaskLibTest,
                         testing::Values(test::Backend::Sqlite, test::Backend::Postgres),
                         [](const auto& info) { return test::BackendName(info.param); });

} // namespace
} // namespace tarvik
