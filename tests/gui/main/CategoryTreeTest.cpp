// The category tree: its shape, the tasks each node lists, PM_Tree for each kind of node, and the
// deletion of a category with its sub-categories.
#include "GuiInstallation.h"

#include "CategoryTree.h"
#include "Conns.h"
#include "DbConnection.h"
#include "TMainFrm.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace tarvik {

namespace {

// Renders a subtree depth first, indenting two spaces per level, so one QCOMPARE checks names and
// nesting together: the root gives "Tarvik网搜" and its child at depth 1 gives "  所有任务".
QStringList Shape(const QTreeWidgetItem* node, int depth = 0) {
    QStringList lines{QString(depth * 2, QLatin1Char(' ')) + node->text(0)};
    for (int i = 0; i < node->childCount(); ++i) {
        lines += Shape(node->child(i), depth + 1);
    }
    return lines;
}

// Ids as text, the form ListedIds returns them in.
QStringList Ids(std::initializer_list<int> ids) {
    QStringList texts;
    for (int id : ids) {
        texts << QString::number(id);
    }
    return texts;
}

// Visible and enabled item names of PM_Tree after it was prepared.
QStringList Usable(const QMenu* menu) {
    QStringList names;
    for (const QAction* item : menu->actions()) {
        if (item->isVisible() && !item->isSeparator() && item->isEnabled()) {
            names << item->objectName();
        }
    }
    return names;
}

// Unlike Usable this keeps disabled items, so comparing both lists tells a hidden item from a
// greyed one.
QStringList Shown(const QMenu* menu) {
    QStringList names;
    for (const QAction* item : menu->actions()) {
        if (item->isVisible() && !item->isSeparator()) {
            names << item->objectName();
        }
    }
    return names;
}

} // namespace

class CategoryTreeTest : public QObject {
    Q_OBJECT
private slots:
    void EmptyDatabaseGivesTheFixedNodes();
    void NodesListTheirSubtreeTasks();
    void PopupMenuFollowsTheNode();
    void DeletingACategoryMovesItsTasksToTheRoot();
};

void CategoryTreeTest::EmptyDatabaseGivesTheFixedNodes() {
    GuiInstallation installation;
    installation.Start();
    CategoryTree* tree = installation.Tree();
    // With no categories the tree has one top-level node with two children, and the current node
    // has id 0.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(Shape(tree->topLevelItem(0)),
             (QStringList{QStringLiteral("Tarvik网搜"), QStringLiteral("  所有任务"),
                          QStringLiteral("  回收站")}));
    QCOMPARE(CategoryTree::Node(tree->currentItem()).id, 0);
}

void CategoryTreeTest::NodesListTheirSubtreeTasks() {
    GuiInstallation installation;
    const int a = installation.AddCategory(0, "A");
    const int b = installation.AddCategory(a, "B");
    const int c = installation.AddCategory(0, "C");
    const int t0 = installation.AddTask("t0", 0);
    const int ta = installation.AddTask("ta", a);
    const int tb = installation.AddTask("tb", b);
    const int tc = installation.AddTask("tc", c);
    // The last argument marks the task deleted, so it is listed only under node -1.
    const int gone = installation.AddTask("gone", a, "x", "1", "1", true);
    // The id list starting at 0 holds 0 and every category id below it, nested B included, each
    // followed by a comma.
    QCOMPARE(QString::fromStdString(Conns::CategoryIdList(installation.Db(), "", 0)),
             QStringLiteral("0,%1,%2,%3,").arg(a).arg(b).arg(c));
    installation.Start();
    CategoryTree* tree = installation.Tree();
    QCOMPARE(Shape(tree->topLevelItem(0)),
             (QStringList{QStringLiteral("Tarvik网搜"), QStringLiteral("  所有任务"),
                          QStringLiteral("    A"), QStringLiteral("      B"),
                          QStringLiteral("    C"), QStringLiteral("  回收站")}));
    // The first listing shows the four tasks that are not deleted; the deleted one is absent.
    QCOMPARE(installation.ListedIds(), Ids({t0, ta, tb, tc}));

    struct Case {
        int node;
        QStringList listed;
    };
    // Order matters: node -2 comes right after -1, so its expected list is what -1 left. Node a
    // lists its own task and B's, showing that a node lists its whole subtree.
    const Case cases[] = {{a, Ids({ta, tb})},        {b, Ids({tb})},    {c, Ids({tc})},
                          {-1, Ids({gone})},         {-2, Ids({gone})}, // the root changes nothing
                          {0, Ids({t0, ta, tb, tc})}};
    for (const Case& test : cases) {
        tree->setCurrentItem(tree->FindNode(test.node));
        QCOMPARE(installation.ListedIds(), test.listed);
    }
    // After the last case selects node 0, the main window reports 0 as the current category.
    QCOMPARE(installation.Main()->CurrentCategoryId(), 0);
}

void CategoryTreeTest::PopupMenuFollowsTheNode() {
    GuiInstallation installation;
    const int a = installation.AddCategory(0, "A");
    installation.Start();
    CategoryTree* tree = installation.Tree();
    struct Case {
        int node;
        QStringList shown;
        QStringList usable;
    };
    const QStringList categoryItems{QStringLiteral("PM_TREE_OPEN"), QStringLiteral("PM_TREE_NEW"),
                                    QStringLiteral("PM_TREE_DEL"), QStringLiteral("PM_TREE_MOVE"),
                                    QStringLiteral("PM_TREE_P")};
    // On node 0 all five category items are shown but only open and new are enabled; on category A
    // all five are enabled; node -2 shows nothing; node -1 shows open plus the two recycle-bin
    // items.
    const Case cases[] = {
        {-2, {}, {}},
        {0, categoryItems, {QStringLiteral("PM_TREE_OPEN"), QStringLiteral("PM_TREE_NEW")}},
        {a, categoryItems, categoryItems},
        {-1,
         {QStringLiteral("PM_TREE_OPEN"), QStringLiteral("DustBinRestore"),
          QStringLiteral("DustBinEmpty")},
         {QStringLiteral("PM_TREE_OPEN"), QStringLiteral("DustBinRestore"),
          QStringLiteral("DustBinEmpty")}},
    };
    for (const Case& test : cases) {
        tree->setCurrentItem(tree->FindNode(test.node));
        // PreparePopup runs after each change of node, since Shown and Usable read the menu as it
        // stands.
        tree->PreparePopup();
        QCOMPARE(Shown(tree->PopupMenu()), test.shown);
        QCOMPARE(Usable(tree->PopupMenu()), test.usable);
    }
}

void CategoryTreeTest::DeletingACategoryMovesItsTasksToTheRoot() {
    GuiInstallation installation;
    const int a = installation.AddCategory(0, "A");
    installation.AddCategory(a, "B");
    const int tb = installation.AddTask("tb", a + 1);
    installation.Start();
    CategoryTree* tree = installation.Tree();
    // Looked up once among the menu's children by object name and reused for both answers.
    QAction* del = tree->PopupMenu()->findChild<QAction*>(QStringLiteral("PM_TREE_DEL"));

    // 否 runs first and must leave node A in place; 是 then removes it, so the reverse order would
    // have no node to delete the second time.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        tree->setCurrentItem(tree->FindNode(a));
        tree->PreparePopup();
        QString question;
        GuiInstallation::AnswerNextBox(answer, &question);
        del->trigger();
        QCOMPARE(question, QStringLiteral("你确实要删除类别 [A] 及其子类别吗？"));
        // Node A is gone from the tree exactly when the answer was 是.
        QCOMPARE(tree->FindNode(a) == nullptr, answer == QMessageBox::Yes);
    }
    // The category table ends up empty, so sub-category B went with A.
    QVERIFY(installation.Db().OpenQuery("Select * From category")->Eof());
    // The task that belonged to the deleted sub-category now has category id 0.
    QCOMPARE(installation.Db()
                 .OpenQuery("Select cid From tasklib where id=" + std::to_string(tb))
                 ->Int("cid"),
             0);
    QCOMPARE(CategoryTree::Node(tree->currentItem()).id, 0);
    // The current node falls back to 0, whose listing now holds only that task.
    QCOMPARE(installation.ListedIds(), Ids({tb}));
}

} // namespace tarvik

QTEST_MAIN(tarvik::CategoryTreeTest)
#include "CategoryTreeTest.moc"
