// The recycle bin: deleting into it, restoring one task and all tasks, and emptying it with and
// without the result databases.
#include "GuiInstallation.h"

#include "CategoryTree.h"
#include "DbConnection.h"
#include "TMainFrm.h"
#include "TaskListView.h"

#include <QAction>
#include <QDialog>
#include <QTest>

namespace tarvik {

namespace {

QStringList Ids(std::initializer_list<int> ids) {
    QStringList texts;
    for (int id : ids) {
        texts << QString::number(id);
    }
    return texts;
}

void SelectTasks(TaskListView* list, std::initializer_list<int> ids) {
    list->clearSelection();
    for (int i = 0; i < list->RowCount(); ++i) {
        const int id = TaskListView::TaskId(list->Row(i)).toInt();
        list->Row(i)->setSelected(std::find(ids.begin(), ids.end(), id) != ids.end());
    }
}

} // namespace

class RecycleBinTest : public QObject {
    Q_OBJECT
private slots:
    void DeleteRestoreAndEmpty();
};

void RecycleBinTest::DeleteRestoreAndEmpty() {
    GuiInstallation installation;
    const int t1 = installation.AddTask("t1", 0);
    const int t2 = installation.AddTask("t2", 0);
    const int t3 = installation.AddTask("t3", 0);
    for (int task : {t1, t2, t3}) {
        installation.AddRule(task, 0, 0, "标题", "<b>", "</b>");
        installation.MakeResultDb(task, {{1, 0}}, 0);
    }
    TMainFrm* main = installation.Start();
    TaskListView* list = installation.TaskLists();
    CategoryTree* tree = installation.Tree();
    const auto action = [main](const char* name) { return main->Action(QLatin1String(name)); };
    const auto showBin = [&] { tree->setCurrentItem(tree->FindNode(CategoryTree::RecycleBinId)); };
    const auto showAll = [&] { tree->setCurrentItem(tree->FindNode(CategoryTree::AllTasksId)); };

    // Deleting from a category asks nothing and moves the tasks into the bin.
    SelectTasks(list, {t1, t2});
    action("DeleteTask")->trigger();
    QCOMPARE(installation.ListedIds(), Ids({t3}));
    QVERIFY(installation.TaskDeleted(t1) && installation.TaskDeleted(t2));
    showBin();
    QCOMPARE(installation.ListedIds(), Ids({t1, t2}));
    for (const char* name : {"StartAllTask", "PauseAllTask", "DeleteAllTask"}) {
        QVERIFY2(!action(name)->isEnabled(), name);
    }

    // Restore one, then all.
    SelectTasks(list, {t1});
    main->findChild<QAction*>(QStringLiteral("MI_RESTORE"))->trigger();
    QCOMPARE(installation.ListedIds(), Ids({t2}));
    action("DustBinRestore")->trigger();
    QCOMPARE(installation.ListedIds(), QStringList());
    showAll();
    QCOMPARE(installation.ListedIds(), Ids({t1, t2, t3}));

    // Empty the bin keeping the files, then delete from the bin together with the files.
    SelectTasks(list, {t1, t2, t3});
    action("DeleteTask")->trigger();
    showBin();
    SelectTasks(list, {t3});
    GuiInstallation::PressInNextDialog(QStringLiteral("BitBtn2")); // No: nothing happens
    action("DeleteTask")->trigger();
    QVERIFY(installation.TaskExists(t3));
    GuiInstallation::PressInNextDialog(QStringLiteral("BitBtn1"), QStringLiteral("C1"), true);
    action("DeleteTask")->trigger();
    QVERIFY(!installation.TaskExists(t3));
    QVERIFY(!installation.ResultDbExists(t3));
    QCOMPARE(installation.ListedIds(), Ids({t1, t2}));

    GuiInstallation::PressInNextDialog(QStringLiteral("BitBtn1"), QStringLiteral("C1"), false);
    action("DustBinEmpty")->trigger();
    QCOMPARE(installation.ListedIds(), QStringList());
    for (int task : {t1, t2}) {
        QVERIFY(!installation.TaskExists(task));
        QVERIFY(installation.ResultDbExists(task)); // "同时删除任务数据库" unticked
        QVERIFY(installation.Db()
                    .OpenQuery("Select id From rules where tid=" + std::to_string(task))
                    ->Eof());
    }

    // An empty bin shows nothing.
    auto* deleteWindow = main->findChild<QDialog*>(QStringLiteral("DelTaskFrm"));
    int shown = 0;
    connect(deleteWindow, &QDialog::finished, this, [&shown] { ++shown; });
    action("DustBinEmpty")->trigger();
    QTest::qWait(100);
    QCOMPARE(shown, 0);
}

} // namespace tarvik

QTEST_MAIN(tarvik::RecycleBinTest)
#include "RecycleBinTest.moc"
