// A task run under the window against a loopback site: the row follows the run (picture, records,
// progress), the information pages show one tab per worker and lose a tab as its worker ends;
// a result database that cannot be made stops the task before its error box comes up; a main
// database that cannot be written is reported and the task still ends.
#include "GuiInstallation.h"

#include "DbConnection.h"
#include "ResultDatabase.h"
#include "TGatherTask.h"
#include "TMainFrm.h"
#include "TTaskTeam.h"
#include "TaskFigureCache.h"
#include "TaskListView.h"

#include <QAction>
#include <QFile>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "ListPages.h"

namespace tarvik {

namespace {

constexpr int Pages = 24;
constexpr int RecordsPerPage = 5;
constexpr int PageDelayMs = 40; // keeps the workers alive long enough to see their tabs
constexpr int RunTimeoutMs = 60000;
constexpr int WatchMs = 5;

QStringList Tabs(const TMainFrm* main) {
    const auto* tabs = main->findChild<QTabBar*>(QStringLiteral("TiSelect"));
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) {
        captions << tabs->tabText(i);
    }
    return captions;
}

// The workers fetch every page again instead of cutting the texts the seeding kept, so that the
// run goes on while the test looks at it.
void WorkersFetchEveryPage(TMainFrm* main, int task) {
    main->TaskTeam().FindTask(std::to_string(task))->KeptTexts().SetBounds(0, 0);
}

} // namespace

class TaskRunTest : public QObject {
    Q_OBJECT
private slots:
    void RunUpdatesRowAndPages();
    void FailedDatabaseStopsTheTaskThenSaysSo();
    void ClosingPausesAndTheNextStartResumes();
    void AMainDatabaseThatCannotBeWrittenIsReportedAndTheTaskEnds();
};

void TaskRunTest::RunUpdatesRowAndPages() {
    test::LoopbackSite site(ListPages(RecordsPerPage), PageDelayMs);
    GuiInstallation installation;
    const int task =
        installation.AddTask("loopback", 0, ListPagesUrl(site), "1", std::to_string(Pages));
    installation.AddRule(task, 0, 0, "条目", "<li>", "</li>");
    TMainFrm* main = installation.Start();
    WorkersFetchEveryPage(main, task);
    TaskListView* list = installation.TaskLists();
    QTreeWidgetItem* row = list->RowsOf(QString::number(task)).value(0);
    row->setSelected(true);
    main->UpdateTaskActions();
    QCOMPARE(Tabs(main), QStringList{QStringLiteral("任务信息")});
    // A task that has not run shows its summary.
    const QAbstractItemModel* page = main->findChild<QStackedWidget*>(QStringLiteral("TiShow"))
                                         ->widget(0)
                                         ->findChild<QTreeView*>(QStringLiteral("LogView"))
                                         ->model();
    QCOMPARE(page->rowCount(), 3);
    QCOMPARE(page->index(0, 1).data().toString(), QStringLiteral("任务名称："));
    QCOMPARE(page->index(0, 2).data().toString(), QStringLiteral("loopback"));

    // Follow the tabs as the run goes.
    int mostTabs = 0;
    QStringList widest;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (const QStringList now = Tabs(main); now.size() > mostTabs) {
            mostTabs = int(now.size());
            widest = now;
        }
    });
    watch.start(WatchMs);
    main->Action(QStringLiteral("StartTask"))->trigger();
    QCOMPARE(TaskListView::Status(row), 0);
    QVERIFY(main->Action(QStringLiteral("PauseTask"))->isEnabled());
    QVERIFY(!main->Action(QStringLiteral("StartTask"))->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(TaskListView::Status(row), 2, RunTimeoutMs);
    QCOMPARE(widest, (QStringList{QStringLiteral("任务信息"), QStringLiteral("线程1"),
                                  QStringLiteral("线程2"), QStringLiteral("线程3")}));
    QCOMPARE(Tabs(main), QStringList{QStringLiteral("任务信息")}); // each worker's tab went
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Records),
             QString::number(Pages * RecordsPerPage));
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Progress), QStringLiteral("100.00"));
    QCOMPARE(main->TaskTeam().RunningCount(), 0);
    // The actions follow the status a turn of the event loop later.
    QTRY_VERIFY(main->Action(QStringLiteral("StartTask"))->isEnabled());
    const QAbstractItemModel* log = main->findChild<QStackedWidget*>(QStringLiteral("TiShow"))
                                        ->widget(0)
                                        ->findChild<QTreeView*>(QStringLiteral("LogView"))
                                        ->model();
    QCOMPARE(log->index(log->rowCount() - 1, 2).data().toString(), QStringLiteral("任务完成！"));
    QVERIFY(!installation.Db()
                 .OpenQuery("Select fDate From tasklib where id=" + std::to_string(task))
                 ->Text("fDate")
                 .empty());
    // The run closed its file and kept the figures: the next start lists them as they are
    // without opening the file.
    bool read = false;
    const std::string id = std::to_string(task);
    const TaskFigureCache::Figures kept =
        TaskFigureCache(installation.Db())
            .Get(id, ResultDatabase::FilePath(installation.AppPath(), id), [&read] {
                read = true;
                return TaskFigureCache::Figures{};
            });
    QVERIFY(!read);
    QCOMPARE(kept.records, Pages * RecordsPerPage);
    QCOMPARE(kept.progress, std::string("100.00"));
}

void TaskRunTest::FailedDatabaseStopsTheTaskThenSaysSo() {
    GuiInstallation installation;
    const int task = installation.AddTask("no template", 0);
    installation.AddRule(task, 0, 0, "条目", "<li>", "</li>");
    QVERIFY(QFile::remove(installation.Dir() + QStringLiteral("/data/empty_db.mdb")));
    TMainFrm* main = installation.Start();
    TaskListView* list = installation.TaskLists();
    QTreeWidgetItem* row = list->RowsOf(QString::number(task)).value(0);
    row->setSelected(true);
    QString message;
    int statusWhileShown = -1;
    GuiInstallation::AnswerNextBox(QMessageBox::Ok, &message,
                                   [&] { statusWhileShown = TaskListView::Status(row); });
    main->Action(QStringLiteral("StartTask"))->trigger();
    // The box, the row's tip and the information page say why, with the file it missed.
    const QString reason = QStringLiteral("无法建立结果数据库：模板文件 ") + installation.Dir() +
                           QStringLiteral("/data/empty_db.mdb 不存在，请重新安装本程序");
    QTRY_COMPARE(message, reason);
    QCOMPARE(statusWhileShown, 1);
    QCOMPARE(main->TaskTeam().RunningCount(), 0);
    QCOMPARE(row->toolTip(0), reason);
    const QAbstractItemModel* log = main->findChild<QStackedWidget*>(QStringLiteral("TiShow"))
                                        ->widget(0)
                                        ->findChild<QTreeView*>(QStringLiteral("LogView"))
                                        ->model();
    QCOMPARE(log->index(log->rowCount() - 1, 2).data().toString(),
             QStringLiteral("结束原因：") + reason);
}

void TaskRunTest::ClosingPausesAndTheNextStartResumes() {
    test::LoopbackSite site(ListPages(RecordsPerPage), PageDelayMs);
    GuiInstallation installation;
    const int task =
        installation.AddTask("resume", 0, ListPagesUrl(site), "1", std::to_string(Pages));
    installation.AddRule(task, 0, 0, "条目", "<li>", "</li>");
    TMainFrm* main = installation.Start();
    WorkersFetchEveryPage(main, task);
    QTreeWidgetItem* row = installation.TaskLists()->RowsOf(QString::number(task)).value(0);
    row->setSelected(true);
    main->Action(QStringLiteral("StartTask"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(TaskListView::SubItemText(row, TaskListView::Records).toInt() >=
                                 RecordsPerPage,
                             RunTimeoutMs);
    bool closed = false;
    connect(main, &TMainFrm::Closed, this, [&closed] { closed = true; });
    QVERIFY(main->close());
    QVERIFY(closed);
    QCOMPARE(TaskListView::Status(row), 1);
    QCOMPARE(main->TaskTeam().RunningCount(), 0);

    // The next start lists the task part-way and finishes it without gathering a page twice.
    main = installation.Start();
    row = installation.TaskLists()->RowsOf(QString::number(task)).value(0);
    const QString progress = TaskListView::SubItemText(row, TaskListView::Progress);
    QVERIFY2(progress != QStringLiteral("0.0") && progress != QStringLiteral("100.00"),
             qPrintable(progress));
    row->setSelected(true);
    main->Action(QStringLiteral("StartTask"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(TaskListView::Status(row), 2, RunTimeoutMs);
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Records),
             QString::number(Pages * RecordsPerPage));
}

// The end of a run writes the task's last-run date into the main database. Locked by another
// program, the write fails: the error is shown, and the worker whose ending line it was still
// returns, so the task ends and the program closes.
void TaskRunTest::AMainDatabaseThatCannotBeWrittenIsReportedAndTheTaskEnds() {
    test::LoopbackSite site(ListPages(RecordsPerPage), PageDelayMs);
    GuiInstallation installation;
    // Pages enough that the run goes on well after its first records show (a batch of records
    // may wait up to 100 ms), so that the main database is locked while the task still runs.
    const int task =
        installation.AddTask("locked", 0, ListPagesUrl(site), "1", std::to_string(Pages));
    installation.AddRule(task, 0, 0, "条目", "<li>", "</li>");
    TMainFrm* main = installation.Start();
    WorkersFetchEveryPage(main, task);
    QTreeWidgetItem* row = installation.TaskLists()->RowsOf(QString::number(task)).value(0);
    row->setSelected(true);
    main->Action(QStringLiteral("StartTask"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(TaskListView::SubItemText(row, TaskListView::Records).toInt() > 0,
                             RunTimeoutMs);
    installation.Db().Execute("BEGIN IMMEDIATE"); // another program writes to it
    QString message;
    GuiInstallation::AnswerNextBox(QMessageBox::Ok, &message,
                                   [&installation] { installation.Db().Execute("ROLLBACK"); });
    QTRY_VERIFY_WITH_TIMEOUT(!message.isEmpty(), RunTimeoutMs);
    QVERIFY2(message.startsWith(QStringLiteral("处理任务消息时出错（")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("locked")), qPrintable(message));
    QCOMPARE(TaskListView::Status(row), 2);
    TGatherTask* gatherTask = main->TaskTeam().FindTask(std::to_string(task));
    QTRY_VERIFY(gatherTask->Workers().empty());
    QCOMPARE(main->TaskTeam().RunningCount(), 0);
    QVERIFY(main->close());
}

} // namespace tarvik

QTEST_MAIN(tarvik::TaskRunTest)
#include "TaskRunTest.moc"
