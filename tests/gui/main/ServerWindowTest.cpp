// The window on a PostgreSQL server: the server's tasks listed with figures that follow other
// writers, a run, an edit and the data browser on the server's tables, the commands of files
// refused, and a server that cannot be used said in a box with nothing made.
#include "GuiInstallation.h"

#include "CategoryTree.h"
#include "Child.h"
#include "DbConnection.h"
#include "DbUnavailable.h"
#include "ListPages.h"
#include "ModalWindows.h"
#include "PgServer.h"
#include "Prompts.h"
#include "ResultDatabase.h"
#include "ServerSchema.h"
#include "TMainFrm.h"
#include "TTaskInfo.h"
#include "TTaskTeam.h"
#include "TaskListView.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace tarvik {

namespace {

constexpr int FollowTimeoutMs = 10000;
constexpr int RunTimeoutMs = 60000;
constexpr int Pages = 6;
constexpr int RecordsPerPage = 5;

QTreeWidgetItem* SelectRow(GuiInstallation& installation, int taskId) {
    QTreeWidgetItem* row = installation.TaskLists()->RowsOf(QString::number(taskId)).value(0);
    row->setSelected(true);
    installation.Main()->UpdateTaskActions();
    return row;
}

QString Cell(QTreeWidgetItem* row, TaskListView::SubItem item) {
    return TaskListView::SubItemText(row, item);
}

} // namespace

class ServerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void ListsTheServersTasksAndFollowsOtherWriters();
    void RunStoresOnTheServer();
    void TablesThatCannotBeMadeStopTheTaskThenSaySo();
    void EditedTaskLandsOnTheServerAndItsTablesGo();
    void DataBrowserReadsTheServer();
    void TreeBinAndTaskFilesWorkOnTheServer();
    void CommandsOfFilesAreRefused_data();
    void CommandsOfFilesAreRefused();
    void UnusableServerSaysSoAndMakesNothing_data();
    void UnusableServerSaysSoAndMakesNothing();
};

void ServerWindowTest::ListsTheServersTasksAndFollowsOtherWriters() {
    GuiInstallation installation;
    installation.UseServer();
    const int gathered = installation.AddTask("服务器任务", 0);
    const int idle = installation.AddTask("未运行", 0);
    installation.MakeResultDb(gathered, {{4, 1}}, 3);
    TMainFrm* main = installation.Start();
    QVERIFY(main != nullptr);
    QCOMPARE(installation.ListedIds(),
             (QStringList{QString::number(gathered), QString::number(idle)}));
    QTreeWidgetItem* row = installation.TaskLists()->RowsOf(QString::number(gathered)).value(0);
    QCOMPARE(Cell(row, TaskListView::Name), QStringLiteral("服务器任务"));
    QCOMPARE(Cell(row, TaskListView::Records), QStringLiteral("3"));
    QCOMPARE(Cell(row, TaskListView::Progress), QStringLiteral("25.00"));
    QVERIFY(main->findChild<QTimer*>(QStringLiteral("FiguresTimer"))->isActive());

    // Another process stores records and finishes pages: the list follows without a line.
    const auto other = installation.ResultDb(gathered);
    GuiInstallation::AddRecords(*other, 2);
    other->Execute("Update urls set vCount = 4");
    QTRY_COMPARE_WITH_TIMEOUT(Cell(row, TaskListView::Records), QStringLiteral("5"),
                              FollowTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(Cell(row, TaskListView::Progress), QStringLiteral("100.00"),
                              FollowTimeoutMs);
    QTreeWidgetItem* idleRow = installation.TaskLists()->RowsOf(QString::number(idle)).value(0);
    QCOMPARE(Cell(idleRow, TaskListView::Records), QStringLiteral("0"));
    QCOMPARE(Cell(idleRow, TaskListView::Progress), QStringLiteral("0.0"));
    QCOMPARE(test::Column(*installation.ResultDb(gathered), "Select count(*) From data"),
             std::string("5"));
}

void ServerWindowTest::RunStoresOnTheServer() {
    test::LoopbackSite site(ListPages(RecordsPerPage));
    GuiInstallation installation;
    const std::string url = installation.UseServer();
    const int task =
        installation.AddTask("loopback", 0, ListPagesUrl(site), "1", std::to_string(Pages));
    installation.AddRule(task, 0, 0, "条目", "<li>", "</li>");
    TMainFrm* main = installation.Start();
    QTreeWidgetItem* row = SelectRow(installation, task);
    main->Action(QStringLiteral("StartTask"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(TaskListView::Status(row), 2, RunTimeoutMs);
    QCOMPARE(ResultDatabase::CountTaskRecords(installation.AppPath(), std::to_string(task), url),
             std::int64_t{Pages * RecordsPerPage});
    QVERIFY(!QFile::exists(QString::fromStdString(
        ResultDatabase::FilePath(installation.AppPath(), std::to_string(task)))));
    QTRY_COMPARE_WITH_TIMEOUT(Cell(row, TaskListView::Records),
                              QString::number(Pages * RecordsPerPage), FollowTimeoutMs);
    QCOMPARE(Cell(row, TaskListView::Progress), QStringLiteral("100.00"));
    QVERIFY(!installation.Db()
                 .OpenQuery("Select fDate From tasklib where id=" + std::to_string(task))
                 ->Text("fDate")
                 .empty());
}

void ServerWindowTest::TablesThatCannotBeMadeStopTheTaskThenSaySo() {
    GuiInstallation installation;
    installation.UseServer();
    const int task = installation.AddTask("没有模板", 0);
    installation.AddRule(task, 0, 0, "条目", "<li>", "</li>");
    // The task's page list is made as the template's: without it nothing can be made.
    QVERIFY(QFile::remove(installation.Dir() + QStringLiteral("/data/empty_db.mdb")));
    TMainFrm* main = installation.Start();
    SelectRow(installation, task);
    QString message;
    GuiInstallation::AnswerNextBox(QMessageBox::Ok, &message);
    main->Action(QStringLiteral("StartTask"))->trigger();
    QTRY_VERIFY2(message.startsWith(QStringLiteral("无法在数据库服务器上建立或读取任务的表")),
                 qPrintable(message));
    QTRY_COMPARE(main->TaskTeam().RunningCount(), 0);
    QVERIFY(!installation.ResultDbExists(task)); // nothing half-made
}

void ServerWindowTest::EditedTaskLandsOnTheServerAndItsTablesGo() {
    GuiInstallation installation;
    installation.UseServer();
    const int task = installation.AddTask("旧名字", 0);
    installation.AddRule(task, 0, 0, "标题", "<b>", "</b>");
    installation.MakeResultDb(task, {{1, 1}}, 2);
    TMainFrm* main = installation.Start();
    SelectRow(installation, task);
    QString question;
    test::WhileModal(
        "tarvik::TTaskEditFrm",
        [&question](QWidget& editor) {
            QCOMPARE(test::Child<QLineEdit>(editor, "tName").text(), QStringLiteral("旧名字"));
            test::Child<QLineEdit>(editor, "tName").setText(QStringLiteral("新名字"));
            // Saving asks first: the task's 2 records go.
            GuiInstallation::AnswerNextBox(QMessageBox::Yes, &question);
            test::Child<QPushButton>(editor, "OkBtn").click();
        },
        [main] { main->Action(QStringLiteral("EditTask"))->trigger(); });
    QVERIFY2(question.contains(QStringLiteral("已搜集的 2 条记录将被丢弃")), qPrintable(question));
    QCOMPARE(test::Column(installation.Db(),
                          "Select name From tasklib where id=" + std::to_string(task)),
             std::string("新名字"));
    QCOMPARE(test::Column(installation.Db(),
                          "Select rName From rules where tid=" + std::to_string(task)),
             std::string("标题"));
    QVERIFY(!installation.ResultDbExists(task)); // the records of the old rules went
    QTreeWidgetItem* row = installation.TaskLists()->RowsOf(QString::number(task)).value(0);
    QCOMPARE(Cell(row, TaskListView::Name), QStringLiteral("新名字"));
    QCOMPARE(Cell(row, TaskListView::Records), QStringLiteral("0"));
}

void ServerWindowTest::DataBrowserReadsTheServer() {
    GuiInstallation installation;
    installation.UseServer();
    const int task = installation.AddTask("浏览", 0);
    installation.MakeResultDb(task, {{1, 1}}, 3);
    TMainFrm* main = installation.Start();
    SelectRow(installation, task);
    QString count;
    QString mergeRefusal;
    test::WhileModal(
        "tarvik::TviewReporterFrm",
        [&count, &mergeRefusal](QWidget& browser) {
            count = test::Child<QStatusBar>(browser, "Bar1").findChild<QLabel*>()->text();
            // The merge tool takes files only: a server's records are refused with a reason.
            test::WhenShown(test::ModalWindow("QMessageBox"), [&mergeRefusal](QWidget& box) {
                mergeRefusal = qobject_cast<QMessageBox*>(&box)->text();
                qobject_cast<QMessageBox*>(&box)->accept();
            });
            test::Child<QAction>(browser, "Export1").trigger();
            qobject_cast<QDialog*>(&browser)->reject();
        },
        [main] { main->Action(QStringLiteral("viewReport"))->trigger(); });
    QCOMPARE(count, QStringLiteral("共 3 条记录。"));
    QVERIFY2(mergeRefusal.contains(QStringLiteral("数据库服务器")), qPrintable(mergeRefusal));
}

void ServerWindowTest::TreeBinAndTaskFilesWorkOnTheServer() {
    GuiInstallation installation;
    installation.UseServer();
    const int category = installation.AddCategory(0, "类别甲");
    const int inCategory = installation.AddTask("类别里的任务", category);
    installation.AddRule(inCategory, 0, 0, "标题", "<b>", "</b>");
    installation.MakeResultDb(inCategory, {{1, 1}}, 2);
    const int top = installation.AddTask("顶层任务", 0);
    TMainFrm* main = installation.Start();
    CategoryTree* tree = installation.Tree();
    tree->setCurrentItem(tree->FindNode(category));
    QCOMPARE(installation.ListedIds(), QStringList{QString::number(inCategory)});

    // Saved into a task file, copied and opened again: each copy is a task of the server.
    const QString file = installation.Dir() + QStringLiteral("/saved.tsk");
    Prompts::SetFileHook([&file](const Prompts::FileChoice&) { return file; });
    Prompts::SetTextHook(
        [](const QString&, const QString&) { return QStringLiteral("复制的任务"); });
    SelectRow(installation, inCategory);
    QString saved;
    Prompts::SetMessageHook(
        [&saved](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            saved = text;
            return QMessageBox::Ok;
        });
    main->Action(QStringLiteral("Save_Task"))->trigger();
    QVERIFY2(saved.endsWith(QDir::toNativeSeparators(file)), qPrintable(saved));
    main->Action(QStringLiteral("Copy_Task"))->trigger();
    // The file's task name is taken: both are kept.
    Prompts::SetMessageHook([](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::No;
    });
    main->Action(QStringLiteral("Open_Task"))->trigger();
    Prompts::SetFileHook({});
    Prompts::SetTextHook({});
    Prompts::SetMessageHook({});
    QVERIFY(QFile::exists(file));
    QCOMPARE(test::Column(installation.Db(), "Select name From tasklib order by id"),
             std::string("类别里的任务,顶层任务,复制的任务,类别里的任务 (2)"));
    QCOMPARE(test::Column(installation.Db(), "Select count(*) From rules"), std::string("3"));
    QCOMPARE(installation.ListedIds().size(), 3);

    // To the recycle bin, then deleted for good with its records.
    SelectRow(installation, inCategory);
    main->Action(QStringLiteral("DeleteTask"))->trigger();
    QVERIFY(installation.TaskDeleted(inCategory));
    tree->setCurrentItem(tree->FindNode(CategoryTree::RecycleBinId));
    QCOMPARE(installation.ListedIds(), QStringList{QString::number(inCategory)});
    GuiInstallation::PressInNextDialog(QStringLiteral("BitBtn1"), QStringLiteral("C1"), true);
    main->Action(QStringLiteral("DustBinEmpty"))->trigger();
    QVERIFY(!installation.TaskExists(inCategory));
    QVERIFY(!installation.ResultDbExists(inCategory));
    QVERIFY(installation.TaskExists(top));
    QVERIFY(installation.ListedIds().isEmpty());
}

void ServerWindowTest::CommandsOfFilesAreRefused_data() {
    QTest::addColumn<QString>("action");
    for (const char* action : {"RStartTask", "RetryFailed", "UpdateTask", "S3", "E3"}) {
        QTest::newRow(action) << QString::fromLatin1(action);
    }
}

void ServerWindowTest::CommandsOfFilesAreRefused() {
    QFETCH(QString, action);
    GuiInstallation installation;
    installation.UseServer();
    const int task = installation.AddTask("拒绝", 0);
    TMainFrm* main = installation.Start();
    QTreeWidgetItem* row = SelectRow(installation, task);
    QString text;
    GuiInstallation::AnswerNextBox(QMessageBox::Ok, &text);
    main->findChild<QAction*>(action)->trigger();
    QVERIFY2(text.startsWith(QStringLiteral("本程序正在使用数据库服务器")), qPrintable(text));
    QCOMPARE(TaskListView::Status(row), int(TaskStatus::Stopped)); // nothing was started
    QCOMPARE(main->TaskTeam().RunningCount(), 0);
}

void ServerWindowTest::UnusableServerSaysSoAndMakesNothing_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("useFiles");
    const QString missing = QString::fromStdString(test::PgServer::Shared().Url("no_such_db"));
    const QString refused = QStringLiteral("postgresql://tarvik:geheim@127.0.0.1:1/tarvik");
    QTest::newRow("missing database, stop") << missing << false;
    QTest::newRow("missing database, go on with the files") << missing << true;
    QTest::newRow("refused connection, stop") << refused << false;
    QTest::newRow("refused connection, go on with the files") << refused << true;
}

void ServerWindowTest::UnusableServerSaysSoAndMakesNothing() {
    QFETCH(QString, url);
    QFETCH(bool, useFiles);
    GuiInstallation installation;
    const int local = installation.AddTask("本机任务", 0);
    installation.WriteDatabaseUrl(url.toStdString());
    const QStringList filesBefore = QDir(installation.Dir() + QStringLiteral("/data")).entryList();
    QString text;
    GuiInstallation::AnswerNextBox(useFiles ? QMessageBox::Yes : QMessageBox::No, &text);
    TMainFrm* main = installation.Start();
    QVERIFY2(text.startsWith(QStringLiteral("无法使用数据库服务器")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("geheim")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("本机的数据库文件")), qPrintable(text));
    QVERIFY_THROWS_EXCEPTION(DbUnavailable, ServerSchema::CheckConnection(url.toStdString()));
    if (!useFiles) {
        QVERIFY(main == nullptr);
        QCOMPARE(QDir(installation.Dir() + QStringLiteral("/data")).entryList(), filesBefore);
        return;
    }
    QVERIFY(main != nullptr);
    QCOMPARE(installation.ListedIds(), QStringList{QString::number(local)});
    QVERIFY(!main->findChild<QTimer*>(QStringLiteral("FiguresTimer"))->isActive());
}

} // namespace tarvik

QTEST_MAIN(tarvik::ServerWindowTest)
#include "ServerWindowTest.moc"
