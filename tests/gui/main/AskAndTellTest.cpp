// The main window asks before it throws records away and says where a thing it could not show
// is: 重新开始 names the records it discards, 帮助 without a browser names the help file.
#include "GuiInstallation.h"

#include "DbConnection.h"
#include "TMainFrm.h"
#include "TaskListView.h"

#include <QAction>
#include <QDir>
#include <QTest>

namespace tarvik {

namespace {

// Leaves exactly the first row listing the task selected, then UpdateTaskActions brings the
// actions' enabled state in line with the new selection before a test triggers them.
QTreeWidgetItem* SelectRow(GuiInstallation& installation, int taskId) {
    QTreeWidgetItem* row = installation.TaskLists()->RowsOf(QString::number(taskId)).value(0);
    installation.TaskLists()->clearSelection();
    row->setSelected(true);
    installation.Main()->UpdateTaskActions();
    return row;
}

} // namespace

class AskAndTellTest : public QObject {
    Q_OBJECT
private slots:
    void RestartAsksBeforeDiscardingRecords_data();
    void RestartAsksBeforeDiscardingRecords();
    void RestartOfSeveralTasksCountsThemAll();
    void HelpWithoutABrowserNamesTheFile();
};

void AskAndTellTest::RestartAsksBeforeDiscardingRecords_data() {
    // The answer travels as an int and is cast back to a StandardButton when the box is answered.
    QTest::addColumn<int>("answer");
    QTest::newRow("否 keeps the records") << int(QMessageBox::No);
    QTest::newRow("是 starts over") << int(QMessageBox::Yes);
}

void AskAndTellTest::RestartAsksBeforeDiscardingRecords() {
    QFETCH(int, answer);
    GuiInstallation installation;
    const int task = installation.AddTask("学校新闻", 0);
    // One urls row (21 expected, 21 found) and 21 data rows, so the Records column reads 21 before
    // the restart.
    installation.MakeResultDb(task, {{21, 21}}, 21);
    TMainFrm* main = installation.Start();
    QTreeWidgetItem* row = SelectRow(installation, task);
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Records), QStringLiteral("21"));
    QString question;
    // Registered before the trigger, since the message box runs its own event loop inside
    // trigger(); the box's text is copied into question.
    GuiInstallation::AnswerNextBox(static_cast<QMessageBox::StandardButton>(answer), &question);
    main->Action(QStringLiteral("RStartTask"))->trigger();
    QCOMPARE(question, QStringLiteral("重新开始将丢弃任务“学校新闻”已搜集的 21 条记录，且不能恢复。"
                                      "确定要重新开始吗？"));
    // With 否 both the column and the data table still hold all 21 records.
    if (answer == QMessageBox::No) {
        QCOMPARE(TaskListView::SubItemText(row, TaskListView::Records), QStringLiteral("21"));
        QCOMPARE(installation.ResultDb(task)->OpenQuery("Select count(*) As n From data")->Int("n"),
                 std::int64_t{21});
        return;
    }
    // With 是 the Records column of the same row drops to 0.
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Records), QStringLiteral("0"));
    main->Action(QStringLiteral("PauseTask"))->trigger();
}

void AskAndTellTest::RestartOfSeveralTasksCountsThemAll() {
    GuiInstallation installation;
    const int first = installation.AddTask("甲", 0);
    const int second = installation.AddTask("乙", 0);
    const int empty = installation.AddTask("丙", 0);
    installation.MakeResultDb(first, {{3, 3}}, 3);
    installation.MakeResultDb(second, {{4, 4}}, 4);
    TMainFrm* main = installation.Start();
    SelectRow(installation, first);
    // The third task has no result database; the expected text counts 2 tasks and 3 + 4 = 7
    // records, so a selected task with no records is left out of both counts.
    for (int task : {second, empty}) {
        installation.TaskLists()->RowsOf(QString::number(task)).value(0)->setSelected(true);
    }
    // Called once, after the whole selection is made, so the actions see all three rows.
    main->UpdateTaskActions();
    QString question;
    GuiInstallation::AnswerNextBox(QMessageBox::No, &question);
    main->Action(QStringLiteral("RStartTask"))->trigger();
    QCOMPARE(question, QStringLiteral("重新开始将丢弃 2 个任务已搜集的共 7 条记录，且不能恢复。"
                                      "确定要重新开始吗？"));
}

void AskAndTellTest::HelpWithoutABrowserNamesTheFile() {
    // The offscreen platform opens no URL, as a machine without a browser.
    GuiInstallation installation;
    // Puts index.htm under Dir()/help; the expected message shows that path with native
    // separators.
    installation.CopyHelp();
    TMainFrm* main = installation.Start();
    QString message;
    GuiInstallation::AnswerNextBox(QMessageBox::Ok, &message);
    main->Action(QStringLiteral("HelpCont"))->trigger();
    QCOMPARE(message, QStringLiteral("没有可以打开帮助的浏览器。帮助文件在：\n%1\n"
                                     "请用任一浏览器打开它。")
                          .arg(QDir::toNativeSeparators(installation.Dir() +
                                                        QStringLiteral("/help/index.htm"))));
}

} // namespace tarvik

// QTEST_MAIN creates the application and runs each private slot in turn; the _data slot supplies
// one run of its test per row.
QTEST_MAIN(tarvik::AskAndTellTest)
#include "AskAndTellTest.moc"
