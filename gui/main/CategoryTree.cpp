// Builds the category tree from the table `category` and keeps PM_Tree's items in step with the
// node it was opened on.
#include "CategoryTree.h"

#include "ArtWork.h"
#include "Categories.h"
#include "SelectionLook.h"

#include <QAction>
#include <QMenu>

namespace tarvik {

namespace {

// Each item's node id is stored under Qt::UserRole in column 0, and Node reads it back from there.
constexpr int NodeIdRole = Qt::UserRole;
constexpr int TreeIndent = 23;
constexpr int TreeIconSize = 20;

// Maps a node id to a TreePicture index: the root gets the globe, the recycle bin gets the bin,
// and "所有任务" and every category get the folder.
int PictureOf(int id) {
    if (id == CategoryTree::RootId) {
        return 0;
    }
    return id == CategoryTree::RecycleBinId ? 2 : 1;
}

struct MenuItem {
    const char* name;
    const char* caption; // empty for a separator
};
// Items 2 and 3 are the shared recycle bin actions; the main window puts them in place.
constexpr MenuItem TreeMenuItems[] = {
    {"PM_TREE_OPEN", "打开(&O)"},       {"PM_TREE_SEP1", ""},
    {"PM_TREE_NEW", "新建类别(&N)..."}, {"PM_TREE_DEL", "删除(&D)"},
    {"PM_TREE_MOVE", "移至(&M)..."},    {"PM_TREE_SEP2", ""},
    {"PM_TREE_P", "属性(&P)..."},
};

} // namespace

CategoryTree::CategoryTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("V1"));
    setHeaderHidden(true);
    setIndentation(TreeIndent);
    setIconSize(QSize(TreeIconSize, TreeIconSize));
    setFocusPolicy(Qt::ClickFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    KeepSelectionVisible(*this);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PM_Tree"));
    // Actions are created in table order, so the menu positions follow TreeMenuItems; an empty
    // caption turns the action into a separator.
    for (const MenuItem& item : TreeMenuItems) {
        QAction* action = m_menu->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QLatin1String(item.name));
        action->setSeparator(item.caption[0] == '\0');
    }
    // findChild searches recursively, so the tree finds the action inside its child menu. Open
    // makes the remembered menu node current, which in turn emits NodeChanged through the handler
    // below.
    connect(findChild<QAction*>(QStringLiteral("PM_TREE_OPEN")), &QAction::triggered, this, [this] {
        if (m_menuNode != nullptr) {
            setCurrentItem(m_menuNode);
        }
    });

    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // While BuildTree clears and adds items, changes of the current item are not reported.
        if (current != nullptr && !m_building) {
            emit NodeChanged(Node(current).id);
        }
    });
    connect(this, &QWidget::customContextMenuRequested, this, &CategoryTree::ShowPopup);
}

NavTNode CategoryTree::Node(const QTreeWidgetItem* item) {
    return NavTNode{item->data(0, NodeIdRole).toInt(), item->text(0)};
}

QTreeWidgetItem* CategoryTree::FindNode(int id) const {
    // Walks every item depth first. When ids repeat, the first match wins; an unknown id gives
    // nullptr.
    for (QTreeWidgetItemIterator it(const_cast<CategoryTree*>(this)); *it != nullptr; ++it) {
        if (Node(*it).id == id) {
            return *it;
        }
    }
    return nullptr;
}

QTreeWidgetItem* CategoryTree::AddTreeNode(QTreeWidgetItem* parent, const NavTNode& node) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, node.caption);
    item->setData(0, NodeIdRole, node.id);
    item->setIcon(0, QIcon(ArtWork::TreePicture(PictureOf(node.id))));
    return item;
}

void CategoryTree::LoadCategories(QTreeWidgetItem* parent, int parentId) {
    // Works depth first: each category's item is added and its own children are loaded beneath it,
    // so the tree mirrors the parent links. Children are asked for by the parent id as text,
    // starting from 0.
    for (const Category& category : Categories::Children(*m_connection, std::to_string(parentId))) {
        const int id = int(category.id);
        LoadCategories(AddTreeNode(parent, {id, QString::fromStdString(category.name)}), id);
    }
}

void CategoryTree::ClearTree() {
    // clear() deletes every item, so the remembered menu node is dropped first; otherwise MenuNode
    // could hand out a deleted item.
    m_menuNode = nullptr;
    clear();
}

void CategoryTree::BuildTree() {
    m_building = true;
    ClearTree();
    QTreeWidgetItem* root = AddTreeNode(nullptr, {RootId, QStringLiteral("Tarvik网搜")});
    QTreeWidgetItem* all = AddTreeNode(root, {AllTasksId, QStringLiteral("所有任务")});
    AddTreeNode(root, {RecycleBinId, QStringLiteral("回收站")});
    // Without a connection the tree still shows the three fixed nodes.
    if (m_connection != nullptr) {
        LoadCategories(all, AllTasksId);
    }
    root->setExpanded(true);
    all->setExpanded(true);
    m_building = false;
    setCurrentItem(all);
    // A rebuild that leaves "所有任务" current still reports it: the list reloads only if needed.
    if (currentItem() == all) {
        emit NodeChanged(AllTasksId);
    }
}

void CategoryTree::PreparePopup() {
    m_menuNode = currentItem();
    // With no current item the menu is treated as opened on the root, which hides every item.
    const int id = m_menuNode != nullptr ? Node(m_menuNode).id : RootId;
    const auto item = [this](const char* name) {
        return m_menu->findChild<QAction*>(QLatin1String(name));
    };
    // Every action, the shared bin actions included, starts visible except on the root. On the
    // bin, only Open, the first separator and the two bin actions show. On "所有任务" (id 0) the
    // category items show, but delete, move and properties are disabled. On a category (id above
    // 0) all of them are enabled.
    for (QAction* action : m_menu->actions()) {
        action->setVisible(id != RootId);
    }
    if (id == RootId) {
        return;
    }
    // The bin actions may not have been handed over yet, hence the null checks.
    for (QAction* action : {m_restore, m_empty}) {
        if (action != nullptr) {
            action->setVisible(id == RecycleBinId);
        }
    }
    for (const char* name :
         {"PM_TREE_NEW", "PM_TREE_DEL", "PM_TREE_MOVE", "PM_TREE_SEP2", "PM_TREE_P"}) {
        item(name)->setVisible(id != RecycleBinId);
    }
    for (const char* name : {"PM_TREE_DEL", "PM_TREE_MOVE", "PM_TREE_P"}) {
        item(name)->setEnabled(id > 0);
    }
}

void CategoryTree::SetBinActions(QAction* restore, QAction* empty) {
    m_restore = restore;
    m_empty = empty;
    // Inserting both actions before PM_TREE_NEW puts them right after the first separator.
    QAction* before = m_menu->findChild<QAction*>(QStringLiteral("PM_TREE_NEW"));
    m_menu->insertAction(before, restore);
    m_menu->insertAction(before, empty);
}

void CategoryTree::ShowPopup(const QPoint& position) {
    // A right click selects the node under the mouse before the menu opens.
    if (QTreeWidgetItem* under = itemAt(position)) {
        setCurrentItem(under);
    }
    PreparePopup();
    // The position of a context-menu request is in viewport coordinates, so the viewport maps it
    // to the screen.
    m_menu->popup(viewport()->mapToGlobal(position));
}

} // namespace tarvik
