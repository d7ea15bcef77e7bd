// The task list: rows as loaded from the result databases, the enabled actions for each state,
// the progress lines, the one-second tick and the owner-drawn progress cell.
#include "GuiInstallation.h"

#include "DbConnection.h"
#include "ProgressChannel.h"
#include "ScheduleStore.h"
#include "TGatherTask.h"
#include "TMainFrm.h"
#include "TTaskTeam.h"
#include "TaskListView.h"
#include "TaskOptions.h"
#include "TaskProgressDelegate.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace tarvik {

namespace {

// The ten task-dependent actions, in the fixed order Enabled reports them. Expected lists must
// keep this order, because QStringList comparison is order-sensitive.
const QStringList TaskActions{QStringLiteral("StartTask"),   QStringLiteral("PauseTask"),
                              QStringLiteral("DeleteTask"),  QStringLiteral("RStartTask"),
                              QStringLiteral("RetryFailed"), QStringLiteral("UpdateTask"),
                              QStringLiteral("EditTask"),    QStringLiteral("viewReport"),
                              QStringLiteral("Save_Task"),   QStringLiteral("Copy_Task")};

// Checks each name through main->Action and keeps the enabled ones, so the result is always a
// sub-list of TaskActions.
QStringList Enabled(TMainFrm* main) {
    QStringList names;
    for (const QString& name : TaskActions) {
        if (main->Action(name)->isEnabled()) {
            names << name;
        }
    }
    return names;
}

// value(0) yields a null pointer when no row has that id, where first() would fail. Callers can
// therefore test for null.
QTreeWidgetItem* RowOf(TaskListView* list, int id) {
    return list->RowsOf(QString::number(id)).value(0);
}

} // namespace

class TaskListTest : public QObject {
    Q_OBJECT
private slots:
    void RowsComeFromTheResultDatabases();
    void EnabledActionsFollowTheFirstSelectedRow_data();
    void EnabledActionsFollowTheFirstSelectedRow();
    void ProgressLinesChangeTheRow();
    void ViewingATaskThatNeverRanSaysSo();
    void TimerCountsRunningRows();
    void RunningTimeCountsOnAfterARestart();
    void TimedTasksStartFromTheScheduleTimer();
    void NextElapsed_data();
    void NextElapsed();
    void ProgressCellDrawsABar_data();
    void ProgressCellDrawsABar();
};

// Three tasks: one with no result database, one partly done and one complete, all read from disk
// as the list loads.
void TaskListTest::RowsComeFromTheResultDatabases() {
    GuiInstallation installation;
    const int none = installation.AddTask("none", 0);
    const int part = installation.AddTask("part", 0);
    const int done = installation.AddTask("done", 0);
    // The expected 37.50 equals (50+25)/(150+50) = 75/200, and the done task's 100.00 equals 4/4.
    // The last argument matches each task's Records column.
    installation.MakeResultDb(part, {{150, 50}, {50, 25}}, 7);
    installation.MakeResultDb(done, {{4, 4}}, 4);
    installation.Start();
    TaskListView* list = installation.TaskLists();
    struct Case {
        int id;
        QString name;
        int status;
        QString records;
        QString progress;
    };
    // Status 1 for the never-run and partial tasks, 2 for the complete one. A task with no result
    // database shows "0.0", with one decimal, while the others show two.
    const Case cases[] = {
        {none, QStringLiteral("none"), 1, QStringLiteral("0"), QStringLiteral("0.0")},
        {part, QStringLiteral("part"), 1, QStringLiteral("7"), QStringLiteral("37.50")},
        {done, QStringLiteral("done"), 2, QStringLiteral("4"), QStringLiteral("100.00")}};
    for (const Case& test : cases) {
        QTreeWidgetItem* row = RowOf(list, test.id);
        QVERIFY(row != nullptr);
        QCOMPARE(TaskListView::Status(row), test.status);
        QCOMPARE(TaskListView::SubItemText(row, TaskListView::Name), test.name);
        QCOMPARE(TaskListView::SubItemText(row, TaskListView::Records), test.records);
        QCOMPARE(TaskListView::SubItemText(row, TaskListView::Progress), test.progress);
        // Elapsed is hours:minutes:seconds without zero padding, and starts at 0:0:0 on load.
        QCOMPARE(TaskListView::SubItemText(row, TaskListView::Elapsed), QStringLiteral("0:0:0"));
        QCOMPARE(TaskListView::SubItemText(row, TaskListView::Description),
                 test.name + QStringLiteral(" 的描述"));
    }
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("任务名称"));
    QCOMPARE(list->columnWidth(3), 100);
    // No row is selected after loading, so every task action starts disabled.
    QVERIFY(list->selectedItems().isEmpty());
}

void TaskListTest::EnabledActionsFollowTheFirstSelectedRow_data() {
    QTest::addColumn<int>("firstStatus");
    QTest::addColumn<int>("secondStatus");
    QTest::addColumn<bool>("selectFirst");
    QTest::addColumn<QStringList>("enabled");
    // idle enables every task action except PauseTask. busy enables only pausing, deleting, saving
    // and copying.
    const QStringList idle{
        QStringLiteral("StartTask"),   QStringLiteral("DeleteTask"), QStringLiteral("RStartTask"),
        QStringLiteral("RetryFailed"), QStringLiteral("UpdateTask"), QStringLiteral("EditTask"),
        QStringLiteral("viewReport"),  QStringLiteral("Save_Task"),  QStringLiteral("Copy_Task")};
    const QStringList busy{QStringLiteral("PauseTask"), QStringLiteral("DeleteTask"),
                           QStringLiteral("Save_Task"), QStringLiteral("Copy_Task")};
    QTest::newRow("stopped") << 1 << 1 << true << idle;
    QTest::newRow("finished") << 2 << 1 << true << idle;
    QTest::newRow("running") << 0 << 1 << true << busy;
    QTest::newRow("waiting") << 3 << 1 << true << busy;
    // Same statuses as "running", with both rows selected: the running first row decides.
    QTest::newRow("running, then stopped") << 0 << 1 << true << busy;
    // A stopped first row with a running second row gives idle, so only the first selected row
    // counts.
    QTest::newRow("stopped, then running") << 1 << 0 << true << idle;
    // Both rows are deselected, so nothing is enabled and ShownTaskId falls back to "0".
    QTest::newRow("no selection") << 1 << 0 << false << QStringList();
}

void TaskListTest::EnabledActionsFollowTheFirstSelectedRow() {
    QFETCH(int, firstStatus);
    QFETCH(int, secondStatus);
    QFETCH(bool, selectFirst);
    QFETCH(QStringList, enabled);
    GuiInstallation installation;
    const int first = installation.AddTask("first", 0);
    const int second = installation.AddTask("second", 0);
    TMainFrm* main = installation.Start();
    TaskListView* list = installation.TaskLists();
    // The rows' pictures change only through status lines.
    main->Channel().Post(std::to_string(first) + "|0|3|" + std::to_string(firstStatus));
    main->Channel().Post(std::to_string(second) + "|0|3|" + std::to_string(secondStatus));
    RowOf(list, first)->setSelected(selectFirst);
    RowOf(list, second)->setSelected(selectFirst);
    // Called directly, so the actions match the selection before they are read.
    main->UpdateTaskActions();
    QCOMPARE(Enabled(main), enabled);
    QCOMPARE(main->TaskTeam().ShownTaskId(),
             selectFirst ? std::to_string(first) : std::string("0"));
}

void TaskListTest::ProgressLinesChangeTheRow() {
    GuiInstallation installation;
    const int task = installation.AddTask("t", 0);
    const int other = installation.AddTask("other", 0);
    TMainFrm* main = installation.Start();
    TaskListView* list = installation.TaskLists();
    QTreeWidgetItem* row = RowOf(list, task);
    const std::string id = std::to_string(task);
    // Queries tasklib on every call, so it sees what was written after start.
    const auto fDate = [&] {
        return installation.Db()
            .OpenQuery("Select fDate From tasklib where id=" + id)
            ->Text("fDate");
    };

    // A running status takes effect at once and sets the task's fDate.
    main->Channel().Post(id + "|0|3|0");
    QCOMPARE(TaskListView::Status(row), 0);
    QVERIFY(!fDate().empty());
    // The figures reach the row once per turn of the event loop, the latest of each.
    main->Channel().Post(id + "|3400|4|25.00");
    main->Channel().Post(id + "|3400|4|37.50");
    QCOMPARE(main->TaskTeam().FindTask(id)->Info().Progress, std::string("37.50"));
    main->Channel().Post(id + "|3400|5|11");
    main->Channel().Post(id + "|3400|5|12");
    // QTRY runs the event loop until the batched figures land. 12, the later of 11 and 12, is
    // shown.
    QTRY_COMPARE(TaskListView::SubItemText(row, TaskListView::Records), QStringLiteral("12"));
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Progress), QStringLiteral("37.50"));
    // Dropped lines: too few fields, a code that is no number.
    for (const std::string& line : {id + "|0|3", id + "|0|x|1", id + "|0||2"}) {
        main->Channel().Post(line);
        QCOMPARE(TaskListView::Status(row), 0);
    }
    // Another task's lines leave this row alone; its figures are shown before its status.
    main->Channel().Post(std::to_string(other) + "|3400|5|7");
    main->Channel().Post(std::to_string(other) + "|0|3|2");
    // Checked at once, with no turn of the event loop after the other task's status line.
    QCOMPARE(TaskListView::SubItemText(RowOf(list, other), TaskListView::Records),
             QStringLiteral("7"));
    QCOMPARE(TaskListView::Status(row), 0);
    QCOMPARE(TaskListView::Status(RowOf(list, other)), 2);
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Records), QStringLiteral("12"));
}

// Selecting the row and updating the actions enables viewReport. The task has no result database,
// so triggering it shows a box whose text is captured.
void TaskListTest::ViewingATaskThatNeverRanSaysSo() {
    GuiInstallation installation;
    const int task = installation.AddTask("never", 0);
    TMainFrm* main = installation.Start();
    RowOf(installation.TaskLists(), task)->setSelected(true);
    main->UpdateTaskActions();
    QString message;
    GuiInstallation::AnswerNextBox(QMessageBox::Ok, &message);
    main->Action(QStringLiteral("viewReport"))->trigger();
    QCOMPARE(message, QStringLiteral("任务未执行或数据库文件被删除！"));
}

// Timer1Timer is called directly instead of waiting a second. It adds one second to running rows
// only: 0:59:59 becomes 1:0:0 there and in the task info, while the stopped row keeps 0:59:59.
void TaskListTest::TimerCountsRunningRows() {
    GuiInstallation installation;
    const int running = installation.AddTask("running", 0);
    const int stopped = installation.AddTask("stopped", 0);
    TMainFrm* main = installation.Start();
    TaskListView* list = installation.TaskLists();
    main->Channel().Post(std::to_string(running) + "|0|3|0");
    for (int id : {running, stopped}) {
        list->SetSubItem(RowOf(list, id), TaskListView::Elapsed, QStringLiteral("0:59:59"));
    }
    main->Timer1Timer();
    QCOMPARE(TaskListView::SubItemText(RowOf(list, running), TaskListView::Elapsed),
             QStringLiteral("1:0:0"));
    QCOMPARE(TaskListView::SubItemText(RowOf(list, stopped), TaskListView::Elapsed),
             QStringLiteral("0:59:59"));
    QCOMPARE(main->TaskTeam().FindTask(std::to_string(running))->Info().Elapsed,
             std::string("1:0:0"));
}

// Trace: 2:3:58 ticks to 2:3:59 and nothing is stored; the next tick reaches 2:4:0 and is stored;
// one more gives 2:4:1, which the stop status stores. After a restart the row shows 2:4:1 and
// ticks to 2:4:2.
void TaskListTest::RunningTimeCountsOnAfterARestart() {
    GuiInstallation installation;
    const int task = installation.AddTask("long", 0);
    const std::string id = std::to_string(task);
    TMainFrm* main = installation.Start();
    main->Channel().Post(id + "|0|3|0"); // running
    installation.TaskLists()->SetSubItem(RowOf(installation.TaskLists(), task),
                                         TaskListView::Elapsed, QStringLiteral("2:3:58"));
    main->Timer1Timer();
    QCOMPARE(TaskOptions::Read(installation.Db(), id, TaskOptions::Elapsed), std::string());
    main->Timer1Timer(); // a full minute is kept at once
    QCOMPARE(TaskOptions::Read(installation.Db(), id, TaskOptions::Elapsed), std::string("2:4:0"));
    main->Timer1Timer();
    main->Channel().Post(id + "|0|3|1"); // stopped: the time so far is kept
    QCOMPARE(TaskOptions::Read(installation.Db(), id, TaskOptions::Elapsed), std::string("2:4:1"));
    // close must succeed before the same installation is started again from its stored options.
    QVERIFY(main->close());

    main = installation.Start();
    TaskListView* list = installation.TaskLists();
    QCOMPARE(TaskListView::SubItemText(RowOf(list, task), TaskListView::Elapsed),
             QStringLiteral("2:4:1"));
    main->Channel().Post(id + "|0|3|0");
    main->Timer1Timer();
    QCOMPARE(TaskListView::SubItemText(RowOf(list, task), TaskListView::Elapsed),
             QStringLiteral("2:4:2"));
}

void TaskListTest::NextElapsed_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("second") << QStringLiteral("0:0:0") << QStringLiteral("0:0:1");
    QTest::newRow("minute") << QStringLiteral("0:0:59") << QStringLiteral("0:1:0");
    QTest::newRow("hour") << QStringLiteral("0:59:59") << QStringLiteral("1:0:0");
    // Hours grow without a limit: 123:59:59 carries into 124:0:0.
    QTest::newRow("no bound on hours") << QStringLiteral("123:59:59") << QStringLiteral("124:0:0");
}

void TaskListTest::NextElapsed() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(TaskListView::NextElapsed(before), after);
}

// eighths is the expected bar length in eighths of the full width. "1,250.00" carries a thousands
// separator and must still be drawn no wider than full.
void TaskListTest::ProgressCellDrawsABar_data() {
    QTest::addColumn<QString>("progress");
    QTest::addColumn<int>("eighths");
    QTest::newRow("none") << QStringLiteral("0.0") << 0;
    QTest::newRow("three eighths") << QStringLiteral("37.50") << 3;
    QTest::newRow("full") << QStringLiteral("100.00") << 8;
    QTest::newRow("above full stays in the cell") << QStringLiteral("1,250.00") << 8;
}

void TaskListTest::ProgressCellDrawsABar() {
    QFETCH(QString, progress);
    QFETCH(int, eighths);
    constexpr int CellWidth = 100;
    constexpr int CellHeight = 18;
    // A bare QTreeWidget supplies the index and palette. The delegate paints straight onto an
    // image, with no window shown.
    QTreeWidget view;
    view.setColumnCount(1);
    auto* item = new QTreeWidgetItem(&view, {progress});
    // The image is 20 pixels wider than the cell, so a bar running past the cell would show up in
    // rightmost.
    QImage image(CellWidth + 20, CellHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, CellWidth, CellHeight);
        option.palette = view.palette();
        TaskProgressDelegate delegate;
        delegate.paint(&painter, option, view.model()->index(view.indexOfTopLevelItem(item), 0));
    }
    // The text covers part of the bar: the widest yellow line is the bar.
    int yellow = 0;
    int rightmost = -1;
    for (int y = 0; y < CellHeight; ++y) {
        int line = 0;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 0)) {
                ++line;
                rightmost = std::max(rightmost, x);
            }
        }
        yellow = std::max(yellow, line);
    }
    // The bar runs inside the frame: (right - left - 2) = 94 pixels wide at 100 %.
    const int full = CellWidth - 2 - 2 - 2;
    QVERIFY2(qAbs(yellow - full * eighths / 8) <= 1, qPrintable(QString::number(yellow)));
    // Not one yellow pixel may lie at x ≥ 100, even for 1,250.00.
    QVERIFY(rightmost < CellWidth);
}

// every has a 30 schedule, daily runs at 03:00, and manual has no schedule and must never start
// from the timer.
void TaskListTest::TimedTasksStartFromTheScheduleTimer() {
    GuiInstallation installation;
    const int every = installation.AddTask("every", 0);
    const int daily = installation.AddTask("daily", 0);
    const int manual = installation.AddTask("manual", 0);
    installation.AddRule(every, 0, 0, "条目", "<li>", "</li>"); // a task without rules ends at once
    ScheduleStore::Write(installation.Db(), std::to_string(every), *Schedule::Parse("every 30"));
    ScheduleStore::Write(installation.Db(), std::to_string(daily), *Schedule::Parse("daily 03:00"));
    TMainFrm* main = installation.Start();
    TaskListView* list = installation.TaskLists();
    // The next-run column is index 6, just after the description at 5.
    QCOMPARE(list->headerItem()->text(6), QStringLiteral("下次运行")); // after every other column
    QCOMPARE(list->headerItem()->text(5), QStringLiteral("任务描述"));
    // daily's next run must parse as a time, while manual's cell stays empty.
    QVERIFY(Schedule::ParseTime(
                TaskListView::SubItemText(RowOf(list, daily), TaskListView::NextRun).toStdString())
                .has_value());
    QCOMPARE(TaskListView::SubItemText(RowOf(list, manual), TaskListView::NextRun), QString());
    QVERIFY(main->findChild<QTimer*>(QStringLiteral("ScheduleTimer"))->isActive());

    // Called directly. every starts (status 0), daily stays stopped (status 1), and every's last
    // run is recorded.
    main->ScheduleTimerTimer(); // "every" has never run: due now
    QCOMPARE(TaskListView::Status(RowOf(list, every)), 0);
    QCOMPARE(TaskListView::Status(RowOf(list, daily)), 1);
    QVERIFY(ScheduleStore::LastRun(installation.Db(), std::to_string(every)).has_value());
    // The second call starts nothing more, and exactly one task is running.
    main->ScheduleTimerTimer(); // not due again, and running anyway
    QCOMPARE(main->TaskTeam().RunningCount(), 1);
    // every is paused before the installation goes out of scope at the end of the test.
    main->TaskTeam().Pause(std::to_string(every));
}

} // namespace tarvik

// QTEST_MAIN supplies main with a QApplication for the widget tests. The .moc include is required
// for the Q_OBJECT class declared in this file.
QTEST_MAIN(tarvik::TaskListTest)
#include "TaskListTest.moc"
