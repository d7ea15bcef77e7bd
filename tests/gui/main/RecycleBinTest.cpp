// The recycle bin: deleting into it, restoring one task and all tasks, emptying it with and
// without the result databases, and the list's pop-up there, which hides only its own entries.
#include "GuiInstallation.h"

#include "CategoryTree.h"
#include "DbConnection.h"
#include "TMainFrm.h"
#include "TaskListView.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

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
    void ThePopUpInTheBinHidesOnlyItsOwnEntries();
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

void RecycleBinTest::ThePopUpInTheBinHidesOnlyItsOwnEntries() {
    GuiInstallation installation;
    const int binned = installation.AddTask("binned", 0, "http://127.0.0.1:1/*", "1", "1", true);
    const int listed = installation.AddTask("listed", 0);
    TMainFrm* main = installation.Start();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    TaskListView* list = installation.TaskLists();
    CategoryTree* tree = installation.Tree();
    auto* popup = main->findChild<QMenu*>(QStringLiteral("PopupMenu2"));
    const auto visibleEntries = [popup] {
        QStringList captions;
        for (const QAction* entry : popup->actions()) {
            if (entry->isVisible() && !entry->isSeparator()) {
                captions << entry->text();
            }
        }
        return captions;
    };

    tree->setCurrentItem(tree->FindNode(CategoryTree::RecycleBinId));
    SelectTasks(list, {binned});
    emit list->customContextMenuRequested(QPoint(4, 4));
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(visibleEntries(), (QStringList{QStringLiteral("还原(&U)"), QStringLiteral("删除(&D)"),
                                            QStringLiteral("编辑任务(&E)...")}));
    popup->hide();

    tree->setCurrentItem(tree->FindNode(CategoryTree::AllTasksId));
    SelectTasks(list, {listed});
    main->UpdateTaskActions();
    // Every action of the window is still there: in the File menu, as a tool button, as a key.
    const auto* fileMenu = main->findChild<QMenu*>(QStringLiteral("MenuFile"));
    for (const QAction* item : fileMenu->actions()) {
        QVERIFY2(item->isVisible(), qPrintable(item->text()));
    }
    for (const char* name :
         {"NewTask", "Open_Task", "Save_Task", "Copy_Task", "StartTask", "RStartTask",
          "StartAllTask", "PauseAllTask", "DeleteAllTask", "viewReport"}) {
        QVERIFY2(main->Action(QLatin1String(name))->isEnabled(), name);
    }
    for (const char* name : {"Btn_NewTask", "Btn_StartTask", "Btn_DeleteTask"}) {
        const auto* button = main->findChild<QToolButton*>(QLatin1String(name));
        QVERIFY2(button->isVisible() && button->isEnabled(), name);
    }
    QSignalSpy pauseAll(main->Action(QStringLiteral("PauseAllTask")), &QAction::triggered);
    QTest::keyClick(main, Qt::Key_F6);
    QCOMPARE(pauseAll.count(), 1);
    // A double click opens the task's data, here the box of a task that never ran.
    QString message;
    GuiInstallation::AnswerNextBox(QMessageBox::Ok, &message);
    QTreeWidgetItem* row = list->RowsOf(QString::number(listed)).value(0);
    // Within the view, whatever the widths of the columns.
    const QPoint centre(list->viewport()->width() / 2, list->visualItemRect(row).center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTRY_COMPARE(message, QStringLiteral("任务未执行或数据库文件被删除！"));

    // Outside the bin the pop-up offers everything but the restore.
    emit list->customContextMenuRequested(QPoint(4, 4));
    QTRY_VERIFY(popup->isVisible());
    const QStringList everything{QStringLiteral("新建(&N)..."),
                                 QStringLiteral("打开(&O)..."),
                                 QStringLiteral("保存(&S)..."),
                                 QStringLiteral("复制(&C)..."),
                                 QStringLiteral("开始(&S)"),
                                 QStringLiteral("暂停(&P)"),
                                 QStringLiteral("删除(&D)"),
                                 QStringLiteral("重新开始(&R)"),
                                 QStringLiteral("重试失败的网页(&F)"),
                                 QStringLiteral("增量更新(&U)"),
                                 QStringLiteral("全部开始(&A)"),
                                 QStringLiteral("全部暂停(&B)"),
                                 QStringLiteral("全部删除(&C)    "),
                                 QStringLiteral("编辑任务(&E)..."),
                                 QStringLiteral("查看搜集数据(&V)..."),
                                 QStringLiteral("恢复损坏的数据库(&K)...")};
    QCOMPARE(visibleEntries(), everything);
    QVERIFY(!popup->findChild<QAction*>(QStringLiteral("P2"))->isEnabled());
    QCOMPARE(popup->defaultAction()->objectName(), QStringLiteral("V4"));
    popup->hide();
}

} // namespace tarvik

QTEST_MAIN(tarvik::RecycleBinTest)
#include "RecycleBinTest.moc"
