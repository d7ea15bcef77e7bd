// The category tree V1: the root, "所有任务" with the categories below it, and the recycle bin;
// every node carries its NavTNode (id and caption).
#pragma once

#include <QTreeWidget>

class QAction;
class QMenu;

namespace tarvik {

class DbConnection;

// The record each node carries: -2 the root, 0 "所有任务", -1 the recycle bin, above 0 a category.
struct NavTNode {
    int id = 0;
    QString caption;
};

class CategoryTree final : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int RootId = -2;
    static constexpr int AllTasksId = 0;
    static constexpr int RecycleBinId = -1;

    explicit CategoryTree(QWidget* parent = nullptr);

    void SetConnection(DbConnection* connection) { m_connection = connection; }

    // Clears the tree, adds the fixed nodes and every category, selects "所有任务".
    void BuildTree();
    static NavTNode Node(const QTreeWidgetItem* item);
    QTreeWidgetItem* FindNode(int id) const;
    // Puts the shared actions "全部还原(&R)" and "清空回收站(&E)..." in as items 2 and 3.
    void SetBinActions(QAction* restore, QAction* empty);
    QMenu* PopupMenu() const { return m_menu; }
    // The node remembered when PM_Tree last opened: the one its commands act on.
    QTreeWidgetItem* MenuNode() const { return m_menuNode; }
    // Shows and enables the items of PM_Tree for the selected node (PM_TreePopup).
    void PreparePopup();

signals:
    // A node became the current node; the root included (the task list ignores it).
    void NodeChanged(int id);

private:
    QTreeWidgetItem* AddTreeNode(QTreeWidgetItem* parent, const NavTNode& node);
    void LoadCategories(QTreeWidgetItem* parent, int parentId);
    void ClearTree();
    void ShowPopup(const QPoint& position);

    DbConnection* m_connection = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_restore = nullptr;
    QAction* m_empty = nullptr;
    QTreeWidgetItem* m_menuNode = nullptr;
    bool m_building = false;
};

} // namespace tarvik
