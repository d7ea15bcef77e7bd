// The windows the main window opens: the editors, the tools, the data browser, the merge tool,
// compaction and options, each created once and reused for every showing.
#include "AppSettings.h"
#include "Base64Form.h"
#include "CategoryTree.h"
#include "CompactDatabase.h"
#include "Expdb.h"
#include "ResultDatabase.h"
#include "TMainFrm.h"
#include "TOptionFrm.h"
#include "TRuleEditFrm.h"
#include "TTaskEditFrm.h"
#include "TTaskTeam.h"
#include "TaskEditCommands.h"
#include "TaskFileCommands.h"
#include "TaskListView.h"
#include "TtaskTypeFrm.h"
#include "UrlCode.h"
#include "ViewReporter.h"
#include "WebSource.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>

namespace tarvik {

// m_taskEdit is built from *m_ruleEdit and m_viewReporter from *m_expdb, so each of those two must
// exist before the window that takes it. Every window gets the main window as its Qt parent, so it
// is deleted along with it.
void TMainFrm::CreateWindows() {
    // The order in which the system makes its windows; the main connection comes last.
    m_ruleEdit = new TRuleEditFrm(this);
    m_taskEdit = new TTaskEditFrm(*m_ruleEdit, this);
    m_base64 = new TBase64Frm(this);
    m_urlCode = new TUrlCodeFrm(this);
    m_webSource = new TWebSourceFrm(this);
    m_expdb = new TExpdbFrm(this);
    m_viewReporter = new TviewReporterFrm(*m_expdb, this);
    m_taskType = new TtaskTypeFrm(this);
    m_option = new TOptionFrm(m_settings, this);
}

// Only these two windows keep a connection. The command handlers in ConnectWindows pass
// *m_connection at the time of each call instead.
void TMainFrm::SetWindowConnections(DbConnection* connection) {
    m_taskEdit->SetConnection(connection);
    m_taskType->SetConnection(connection);
}

// Actions are found by object name with findChild. So the main window's actions and the tree's
// popup menu must already exist under these names before this runs.
void TMainFrm::ConnectWindows() {
    const auto on = [this](const char* name, auto handler) {
        QAction* action = findChild<QAction*>(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
    };
    // Each command reports whether it changed anything. Only then is the current category's list
    // reloaded, so a cancelled dialog leaves the list and its selection alone.
    const auto reloadWhen = [this](bool changed) {
        if (changed) {
            LoadTaskList(m_currentCategoryId, true);
        }
    };
    on("NewTask",
       [this, reloadWhen] { reloadWhen(TaskEditCommands::NewTaskExecute(*m_taskEdit)); });
    on("EditTask", [this, reloadWhen] {
        const QTreeWidgetItem* row = m_taskLists->FirstSelected();
        // Editing uses only the first selected row. It goes ahead only when NotRunningElsewhere
        // keeps that id in its result. The callback lets the command drop the id from m_team.
        if (row != nullptr && !NotRunningElsewhere({TaskListView::TaskId(row)}).isEmpty()) {
            reloadWhen(TaskEditCommands::EditTaskExecute(
                *m_taskEdit, m_settings.AppPath(), TaskListView::TaskId(row).toStdString(),
                [this](const std::string& id) { m_team->Remove(id); }, m_databaseUrl));
        }
    });
    on("viewReport", [this] { viewReportExecute(); });
    // A double-click goes through the same routine as the action, so it is ignored whenever that
    // action is disabled.
    connect(m_taskLists, &QTreeWidget::itemDoubleClicked, this, [this] { viewReportExecute(); });
    on("Open_Task", [this, reloadWhen] {
        // The open command gets the team-removal callback, the application path and the database
        // URL together. A non-empty returned string counts as a change.
        const TaskFileCommands::Replacement replacement{
            [this](const std::string& id) { m_team->Remove(id); }, m_settings.AppPath(),
            m_databaseUrl};
        reloadWhen(!TaskFileCommands::Open_TaskExecute(this, *m_connection, replacement).empty());
    });
    on("Save_Task", [this] {
        if (const QTreeWidgetItem* row = m_taskLists->FirstSelected()) {
            TaskFileCommands::Save_TaskExecute(this, m_settings.AppPath(), *m_connection,
                                               TaskListView::TaskId(row).toStdString());
        }
    });
    on("Copy_Task", [this, reloadWhen] {
        if (const QTreeWidgetItem* row = m_taskLists->FirstSelected()) {
            reloadWhen(!TaskFileCommands::Copy_TaskExecute(this, *m_connection,
                                                           TaskListView::TaskId(row).toStdString())
                            .empty());
        }
    });
    // Each tool window is created once and only shown again. Raising and activating brings an
    // already open one to the front.
    const auto showTool = [](QWidget* tool) {
        tool->show();
        tool->raise();
        tool->activateWindow();
    };
    on("T_GetWeb", [this, showTool] { showTool(m_webSource); });
    on("T_Url", [this, showTool] { showTool(m_urlCode); });
    on("T_Base64", [this, showTool] { showTool(m_base64); });
    // Compaction runs only when RefusedOnServer returns false. The text is what it shows for a
    // server database.
    on("S3", [this] {
        if (!RefusedOnServer(
                "压缩修复数据库只用于本机的数据库文件，服务器上的数据由服务器自己维护。")) {
            CompactDatabase::S3Click(this, *m_connection, m_settings.AppPath());
        }
    });
    on("E3", [this] {
        if (RefusedOnServer("合并数据库只用于本机的数据库文件，任务的数据在服务器上。")) {
            return;
        }
        // The merge dialog is reused. Clearing both presets keeps values set for an earlier
        // showing out of a showing started from the menu.
        m_expdb->SetPresetSourceDb(QString());
        m_expdb->SetPresetName(QString());
        m_expdb->exec();
    });
    on("O2", [this] {
        if (m_option->O2Click()) {
            statusBar()->clearMessage(); // the values in use are the dialog's, checked
        }
    });

    // These actions belong to the tree's popup menu, not to the main window, so they are looked up
    // there.
    const auto treeItem = [this](const char* name) {
        return m_tree->PopupMenu()->findChild<QAction*>(QLatin1String(name));
    };
    connect(treeItem("PM_TREE_NEW"), &QAction::triggered, this, [this] {
        m_taskType->PrepareNew();
        RebuildTreeAfter(m_taskType->exec());
    });
    connect(treeItem("PM_TREE_MOVE"), &QAction::triggered, this, [this] {
        if (const QTreeWidgetItem* node = m_tree->MenuNode()) {
            // MenuNode is the node the menu was opened on. With none, nothing happens. Move and
            // rename both pass the node's id, its parent's id and its caption.
            m_taskType->PrepareMove(CategoryTree::Node(node).id, ParentNodeId(node), node->text(0));
            RebuildTreeAfter(m_taskType->exec());
        }
    });
    connect(treeItem("PM_TREE_P"), &QAction::triggered, this, [this] {
        if (const QTreeWidgetItem* node = m_tree->MenuNode()) {
            m_taskType->PrepareRename(CategoryTree::Node(node).id, ParentNodeId(node),
                                      node->text(0));
            RebuildTreeAfter(m_taskType->exec());
        }
    });
}

// A top-level node has no parent item, so CategoryTree::AllTasksId stands for the root.
int TMainFrm::ParentNodeId(const QTreeWidgetItem* node) {
    return node->parent() != nullptr ? CategoryTree::Node(node->parent()).id
                                     : CategoryTree::AllTasksId;
}

// The tree is rebuilt only when the dialog was accepted; a cancel keeps it as it is.
void TMainFrm::RebuildTreeAfter(int dialogResult) {
    if (dialogResult == QDialog::Accepted) {
        m_tree->BuildTree();
    }
}

// Serves both the viewReport action and a double-click on a row, and uses the first selected row.
void TMainFrm::viewReportExecute() {
    const QTreeWidgetItem* row = m_taskLists->FirstSelected();
    if (!Action(QStringLiteral("viewReport"))->isEnabled() || row == nullptr) {
        return;
    }
    const std::string id = TaskListView::TaskId(row).toStdString();
    // A file by its path; on a server the task's tables by their connection text.
    const std::string source =
        m_databaseUrl.empty()
            ? ResultDatabase::FilePath(m_settings.AppPath(), id)
            : ResultDatabase::ConnectionTextOf(m_settings.AppPath(), id, m_databaseUrl);
    // Existence is checked with the same URL, so a server task is looked up on the server, not as
    // a local file.
    if (!ResultDatabase::Exists(m_settings.AppPath(), id, m_databaseUrl)) {
        QMessageBox box(QMessageBox::NoIcon, windowTitle(),
                        QStringLiteral("任务未执行或数据库文件被删除！"), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // The reporter is titled with the task's name column, given the source, and shown modally.
    m_viewReporter->setWindowTitle(TaskListView::SubItemText(row, TaskListView::Name));
    m_viewReporter->SetDbPath(QString::fromStdString(source));
    m_viewReporter->exec();
}

} // namespace tarvik
