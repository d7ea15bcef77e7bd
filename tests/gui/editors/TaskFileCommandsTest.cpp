// Task files through the commands: save, open and copy give the same rule tree with new ids;
// a missing template, a file that is no task file and a blank name are refused cleanly; a
// file whose task name is taken asks first; the dialogs propose the task's name and start in
// the folder used last.
#include "TaskFileCommands.h"
#include "AppSettings.h"
#include "EditorFixture.h"
#include "FileFolders.h"

#include <QDir>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The rule tree of a task in pre-order, each rule as depth, type, name and definition.
std::string Tree(DbConnection& db, const std::string& where, const std::string& parent,
                 int depth = 0) {
    std::string text;
    // Rows are gathered first and the query object goes out of scope at the end of this block,
    // before the recursive calls below open their own queries on the same connection.
    std::vector<std::pair<std::string, std::string>> rows;
    {
        // `where` is pasted into the SQL as it stands. Callers pass "tid = N" for the main
        // database, or "1" for a task file, whose rules all belong to its one task. Ordering by id
        // keeps siblings in the order they were added, so two trees built the same way give the
        // same text.
        const auto rules = db.OpenQuery("Select * From rules where " + where +
                                        " and fid = " + parent + " order by id");
        for (; !rules->Eof(); rules->Next()) {
            // The id is left out of the line and only depth marks nesting. That lets trees stored
            // under different ids compare equal. For example, the rule "标题" under the top page
            // rule becomes "1:0:标题:" followed by its remaining fields and ";".
            rows.emplace_back(rules->Text("id"),
                              std::to_string(depth) + ":" + rules->Text("rType") + ":" +
                                  rules->Text("rName") + ":" + rules->Text("rlBegin") + ":" +
                                  rules->Text("repText") + ":" + rules->Text("repChar") + ":" +
                                  rules->Text("bUrl") + ";");
        }
    }
    for (const auto& [id, line] : rows) {
        // Each rule's line is followed at once by its subtree at depth + 1, so the whole text is
        // in pre-order.
        text += line + Tree(db, where, id, depth + 1);
    }
    return text;
}

} // namespace

class TaskFileCommandsTest final : public QObject {
    Q_OBJECT
private slots:
    void saveOpenCopyKeepTheTree();
    void openedTaskOfAnUnknownCategoryGoesToTheRoot();
    void refusals();
    void openingATakenNameAsksFirst_data();
    void openingATakenNameAsksFirst();
    void aNameOnlyInTheRecycleBinIsNotAsked();
    void dialogsProposeTheTaskNameAndKeepTheFolder();
};

// Builds five rules: a top rule "@" holding "标题" and a nested "@" that holds "正文", plus a
// top-level "来源". The saved file, the opened task and its copy must all give this same tree.
void TaskFileCommandsTest::saveOpenCopyKeepTheTree() {
    EditorFixture fixture;
    const std::int64_t category = fixture.AddCategory("新闻", 0);
    const std::int64_t task = fixture.AddTask("源任务", category);
    // The id a call returns serves as the parent of later rules, and 0 puts a rule at the top.
    // That is how the nesting below is made.
    const std::int64_t page = fixture.AddRule(task, 0, 1, "@");
    fixture.AddRule(task, page, 0, "标题");
    const std::int64_t inner = fixture.AddRule(task, page, 1, "@");
    fixture.AddRule(task, inner, 3, "正文");
    fixture.AddRule(task, 0, 2, "来源");
    const std::string taskId = std::to_string(task);
    const std::string original = Tree(fixture.Main(), "tid = " + taskId, "0");

    // The path the save dialog is to come back with. The message below must name it in native
    // separators.
    fixture.chosenFile = QString::fromStdString(fixture.AppPath() + "saved.tsk");
    TaskFileCommands::Save_TaskExecute(nullptr, fixture.AppPath(), fixture.Main(), taskId);
    // It says where the task went.
    QCOMPARE(
        fixture.messages,
        QStringList{QStringLiteral("任务“源任务”已保存到任务文件（只含任务的设置和规则，不含记录）"
                                   "：\n") +
                    QDir::toNativeSeparators(fixture.chosenFile)});
    fixture.messages.clear();
    // The file is opened as a database of its own and closed again before the open command below
    // reads it.
    const auto file = fixture.Connect(fixture.chosenFile.toStdString());
    QCOMPARE(Tree(*file, "1", "0"), original);
    file->Close();

    // The file's task has the source's name: both are kept.
    fixture.answer = QMessageBox::No;
    // No keeps both tasks, because the file's task has the name of the source, which is still
    // present.
    const std::string opened = TaskFileCommands::Open_TaskExecute(nullptr, fixture.Main());
    QVERIFY(!opened.empty());
    // The blanks around the copy's name are kept: the name list below ends with " 副本 ".
    fixture.typedText = QStringLiteral(" 副本 ");
    const std::string copied = TaskFileCommands::Copy_TaskExecute(nullptr, fixture.Main(), opened);
    QVERIFY(!copied.empty());
    // Messages were cleared after the save, so this one message is the same-name question from
    // opening. The copy adds none.
    QCOMPARE(fixture.messages.size(), 1);

    for (const std::string& id : {opened, copied}) {
        QCOMPARE(Tree(fixture.Main(), "tid = " + id, "0"), original);
        // The task settings travel with the rules. The category stays the source's because that
        // category exists here.
        QCOMPARE(fixture.Column("Select cid || '|' || dUrl || '|' || charset || '|' || bFull "
                                "From tasklib where id = " +
                                id),
                 std::to_string(category) + "|http://127.0.0.1/list_*.htm|1|0");
    }
    // In id order: the source, then the opened task renamed with the next free number "(2)", then
    // the copy.
    QCOMPARE(fixture.Column("Select name From tasklib order by id"),
             std::string("源任务,源任务 (2), 副本 "));
    // New ids: no rule of the copies shares an id with the source's.
    QCOMPARE(fixture.Column("Select count(*) From rules"), std::string("15"));
    QCOMPARE(fixture.Column("Select count(distinct id) From rules"), std::string("15"));
}

// Category 99 is never created, so the task refers to a category the database lacks.
void TaskFileCommandsTest::openedTaskOfAnUnknownCategoryGoesToTheRoot() {
    EditorFixture fixture;
    const std::int64_t task = fixture.AddTask("别处的任务", 99);
    fixture.AddRule(task, 0, 0, "标题");
    const std::string file = fixture.AppPath() + "other.tsk";
    QVERIFY(TaskFileCommands::SaveToFile(nullptr, fixture.AppPath(), fixture.Main(),
                                         std::to_string(task), file));
    fixture.answer = QMessageBox::No; // the task of the file keeps its name's twin
    const std::string opened = TaskFileCommands::OpenFile(nullptr, fixture.Main(), file);
    // With no such category here, the opened task lands at the root, cid 0.
    QCOMPARE(fixture.Column("Select cid From tasklib where id = " + opened), std::string("0"));
}

// Each row gives the button pressed, the task names expected in id order, and whether the source
// task is replaced.
void TaskFileCommandsTest::openingATakenNameAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("names");
    QTest::addColumn<bool>("replaced");
    // Cancel leaves the two existing tasks alone and returns no id.
    QTest::newRow("cancel adds nothing")
        << int(QMessageBox::Cancel) << QStringLiteral("源任务,源任务 (2)") << false;
    // "(2)" is already taken by the second task, so keeping both gives the file's task "(3)".
    QTest::newRow("keep both: the next free number")
        << int(QMessageBox::No) << QStringLiteral("源任务,源任务 (2),源任务 (3)") << false;
    // On Yes the source, which has the lowest id, is gone. "(2)" stays, and the file's task keeps
    // the plain name under a new, higher id.
    QTest::newRow("replace: the old task and its data go")
        << int(QMessageBox::Yes) << QStringLiteral("源任务 (2),源任务") << true;
}

void TaskFileCommandsTest::openingATakenNameAsksFirst() {
    QFETCH(int, answer);
    QFETCH(QString, names);
    QFETCH(bool, replaced);
    EditorFixture fixture;
    const std::int64_t category = fixture.AddCategory("新闻", 0);
    const std::int64_t task = fixture.AddTask("源任务", category);
    fixture.AddRule(task, 0, 0, "标题");
    fixture.AddTask("源任务 (2)", 0);
    const std::string taskId = std::to_string(task);
    const std::string file = fixture.AppPath() + "same.tsk";
    QVERIFY(TaskFileCommands::SaveToFile(nullptr, fixture.AppPath(), fixture.Main(), taskId, file));
    // The file's task comes from elsewhere: no category of that id here.
    fixture.Connect(file)->Execute("Update tasklib set cid = 99");
    // Stands as the source task's gathered data. On replace it must be deleted; otherwise it must
    // remain.
    const std::string resultFile = fixture.DataFile("Task_" + taskId + ".mdb");
    std::filesystem::copy_file(fixture.DataFile("empty_db.mdb"), resultFile);

    fixture.answer = static_cast<QMessageBox::StandardButton>(answer);
    std::string removed;
    // The callback records the id of the task handed over for removal, so the test can check that
    // only the replace case hands one over.
    const TaskFileCommands::Replacement replacement{
        [&removed](const std::string& id) { removed = id; }, fixture.AppPath(), {}};
    const std::string opened =
        TaskFileCommands::OpenFile(nullptr, fixture.Main(), file, replacement);

    QCOMPARE(fixture.messages.size(), 1);
    // The question names the taken name and the name that keeping both would give. Here that is
    // "(3)", because "(2)" is taken.
    QCOMPARE(fixture.messages[0],
             QString::fromStdString(TaskFileCommands::SameNameQuestion("源任务", "源任务 (3)")));
    QVERIFY(fixture.messages[0].contains(QStringLiteral("替换")));
    QCOMPARE(fixture.Column("Select name From tasklib order by id"), names.toStdString());
    // Only Cancel yields an empty id. Keeping both and replacing both return the new task's id.
    QCOMPARE(opened.empty(), answer == int(QMessageBox::Cancel));
    QCOMPARE(removed, replaced ? taskId : std::string());
    QCOMPARE(std::filesystem::exists(resultFile), !replaced);
    // On replace the source's single rule goes with it. Otherwise it is still there.
    QCOMPARE(fixture.Column("Select count(*) From rules where tid = " + taskId),
             std::string(replaced ? "0" : "1"));
    if (replaced) {
        // The file's task takes the place of the one it replaces.
        QCOMPARE(fixture.Column("Select cid From tasklib where id = " + opened),
                 std::to_string(category));
        QCOMPARE(fixture.Column("Select count(*) From rules where tid = " + opened),
                 std::string("1"));
    }
}

// The only task with this name is marked deleted, so opening neither asks nor numbers: two rows
// named "旧任务" result and no message appears.
void TaskFileCommandsTest::aNameOnlyInTheRecycleBinIsNotAsked() {
    EditorFixture fixture;
    const std::int64_t task = fixture.AddTask("旧任务", 0);
    fixture.AddRule(task, 0, 0, "标题");
    const std::string file = fixture.AppPath() + "bin.tsk";
    QVERIFY(TaskFileCommands::SaveToFile(nullptr, fixture.AppPath(), fixture.Main(),
                                         std::to_string(task), file));
    fixture.Main().Execute("Update tasklib set bDeleted = 1");
    QVERIFY(!TaskFileCommands::OpenFile(nullptr, fixture.Main(), file).empty());
    QVERIFY(fixture.messages.isEmpty());
    QCOMPARE(fixture.Column("Select name From tasklib order by id"), std::string("旧任务,旧任务"));
}

void TaskFileCommandsTest::dialogsProposeTheTaskNameAndKeepTheFolder() {
    EditorFixture fixture;
    // Makes the global settings use the fixture's folder, so the options file checked below lies
    // there. It is reset at the end so the global state does not leak.
    AppSettings::Global().SetAppPath(fixture.AppPath());
    // "/" cannot appear in a file name. The proposal must turn "周报/第1期" into "周报_第1期.tsk".
    const std::int64_t task = fixture.AddTask("周报/第1期", 0);
    fixture.AddRule(task, 0, 0, "标题");
    const std::string taskId = std::to_string(task);
    const std::filesystem::path folder = std::filesystem::path(fixture.AppPath()) / "任务文件";
    std::filesystem::create_directory(folder);

    // The first save proposes the task's name, with what a file name cannot hold replaced.
    fixture.chosenFile = QString::fromStdString((folder / "周报.tsk").string());
    TaskFileCommands::Save_TaskExecute(nullptr, fixture.AppPath(), fixture.Main(), taskId);
    QCOMPARE(fixture.lastChoice.proposedName, QStringLiteral("周报_第1期.tsk"));
    QVERIFY(fixture.lastChoice.saving);
    QVERIFY(std::filesystem::exists(folder / "周报.tsk"));
    // The folder is kept in the options file, where the next start of the program finds it.
    QCOMPARE(AppSettings::Global().ReadOptionText(FileFolders::TaskFiles, "", FileFolders::Section),
             QDir::cleanPath(QString::fromStdString(folder.string())).toStdString());

    // Opening and saving again start in that folder.
    fixture.chosenFile.clear();
    // Only the dialog's starting folder and proposed name are checked here, not what the command
    // then does.
    TaskFileCommands::Open_TaskExecute(nullptr, fixture.Main());
    QCOMPARE(QDir(fixture.lastChoice.directory), QDir(QString::fromStdString(folder.string())));
    // Opening proposes no file name; only saving does.
    QVERIFY(fixture.lastChoice.proposedName.isEmpty());
    TaskFileCommands::Save_TaskExecute(nullptr, fixture.AppPath(), fixture.Main(), taskId);
    QCOMPARE(QDir(fixture.lastChoice.directory), QDir(QString::fromStdString(folder.string())));
    AppSettings::Global().SetAppPath({});
}

void TaskFileCommandsTest::refusals() {
    EditorFixture fixture;
    const std::int64_t task = fixture.AddTask("任务", 0);
    fixture.AddRule(task, 0, 0, "标题");
    const std::string taskId = std::to_string(task);

    // Not a task file: a message, and nothing added.
    const std::string text = fixture.AppPath() + "notes.tsk";
    // A file with the right extension that is plain text, not a database.
    std::ofstream(text) << "plain text, not a database of tasks at all, long enough to read";
    QCOMPARE(TaskFileCommands::OpenFile(nullptr, fixture.Main(), text), std::string());
    QCOMPARE(fixture.messages.size(), 1);
    // The message begins with the open-task-file prefix followed by the bracketed file name.
    QVERIFY(fixture.messages[0].startsWith(QStringLiteral("打开任务文件：[")));
    const std::string empty = fixture.AppPath() + "empty.tsk";
    // The template itself is a task-file database holding no task, so opening it must also add
    // nothing.
    std::filesystem::copy_file(fixture.DataFile("task_mb.tsk_"), empty);
    QCOMPARE(TaskFileCommands::OpenFile(nullptr, fixture.Main(), empty), std::string());
    // Still only the one task and its one rule: neither refused file added anything.
    QCOMPARE(fixture.Column("Select count(*) From tasklib"), std::string("1"));
    QCOMPARE(fixture.Column("Select count(*) From rules"), std::string("1"));

    // A name of blanks copies nothing.
    fixture.typedText = QStringLiteral("   ");
    QCOMPARE(TaskFileCommands::Copy_TaskExecute(nullptr, fixture.Main(), taskId), std::string());
    QCOMPARE(fixture.Column("Select count(*) From tasklib"), std::string("1"));

    // A target that cannot be made.
    fixture.messages.clear();
    // The folder "missing-dir" is never created, so the file cannot be written there.
    const std::string blocked = fixture.AppPath() + "missing-dir/x.tsk";
    QVERIFY(
        !TaskFileCommands::SaveToFile(nullptr, fixture.AppPath(), fixture.Main(), taskId, blocked));
    QCOMPARE(fixture.messages,
             QStringList{QStringLiteral("创建任务文件：[") + QString::fromStdString(blocked) +
                         QStringLiteral("]失败，请重试!")});

    // The main database, open under the program, is not replaced.
    fixture.messages.clear();
    // The main database is the one the program holds open. Saving over it is refused with the same
    // message, and its one task is untouched.
    const std::string mainDb = fixture.DataFile("main.mdb");
    QVERIFY(
        !TaskFileCommands::SaveToFile(nullptr, fixture.AppPath(), fixture.Main(), taskId, mainDb));
    QCOMPARE(fixture.messages,
             QStringList{QStringLiteral("创建任务文件：[") + QString::fromStdString(mainDb) +
                         QStringLiteral("]失败，请重试!")});
    QCOMPARE(fixture.Column("Select count(*) From tasklib"), std::string("1"));

    // Without the template nothing is written.
    fixture.messages.clear();
    // Removing the template comes last because every later save in this test would fail on it. The
    // message names the template, and no target file appears.
    std::filesystem::remove(fixture.DataFile("task_mb.tsk_"));
    const std::string target = fixture.AppPath() + "t.tsk";
    QVERIFY(
        !TaskFileCommands::SaveToFile(nullptr, fixture.AppPath(), fixture.Main(), taskId, target));
    QCOMPARE(fixture.messages,
             QStringList{QStringLiteral("任务模板文件：[task_mb.tsk_]被破坏，请重新安装本软件！")});
    QVERIFY(!std::filesystem::exists(target));
}

QTEST_MAIN(TaskFileCommandsTest)
#include "TaskFileCommandsTest.moc"
