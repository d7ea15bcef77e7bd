// The main window's task side: loading the task list from the main database and the task team,
// the task and recycle-bin commands, the category deletion, the one-second tick and the handling
// of every progress line.
#include "AppSettings.h"
#include "CategoryTree.h"
#include "Conns.h"
#include "DbConnection.h"
#include "DbError.h"
#include "ProgressLineHandler.h"
#include "ResultDatabase.h"
#include "ScheduleRunner.h"
#include "ScheduleStore.h"
#include "SystemText.h"
#include "TDelTaskFrm.h"
#include "TMainFrm.h"
#include "TTaskTeam.h"
#include "TaskInfoLoader.h"
#include "TaskListView.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace tarvik {

namespace {

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

const char* const TaskActionNames[] = {"StartTask",  "PauseTask",  "DeleteTask",
                                       "RStartTask", "UpdateTask", "EditTask",
                                       "viewReport", "Save_Task",  "Copy_Task"};

} // namespace

void TMainFrm::SetConnection(DbConnection* connection) {
    m_connection = connection;
    m_tree->SetConnection(connection);
    m_delTask->SetConnection(connection);
    SetWindowConnections(connection);
    if (connection != nullptr) {
        m_scheduleTimer->start();
    } else {
        m_scheduleTimer->stop();
    }
}

void TMainFrm::ConnectTaskCommands() {
    const auto on = [this](const char* name, auto handler) {
        connect(Action(QLatin1String(name)), &QAction::triggered, this, handler);
    };
    on("StartTask", [this] { StartTaskExecute(); });
    on("PauseTask", [this] { PauseTaskExecute(); });
    on("RStartTask", [this] { RStartTaskExecute(); });
    on("UpdateTask", [this] { UpdateTaskExecute(); });
    on("DeleteTask", [this] { DeleteTaskExecute(); });
    on("StartAllTask", [this] {
        SelectAllRows();
        StartTaskExecute();
    });
    on("PauseAllTask", [this] {
        SelectAllRows();
        PauseTaskExecute();
    });
    on("DeleteAllTask", [this] {
        SelectAllRows();
        DeleteTaskExecute();
    });
    on("DustBinRestore", [this] { DustBinRestoreExecute(); });
    on("DustBinEmpty", [this] { DustBinEmptyExecute(); });

    m_tree->SetBinActions(Action(QStringLiteral("DustBinRestore")),
                          Action(QStringLiteral("DustBinEmpty")));
    connect(m_tree, &CategoryTree::NodeChanged, this, [this](int id) {
        LoadTaskList(id, false);
        UpdateTaskActions();
    });
    connect(m_tree->PopupMenu()->findChild<QAction*>(QStringLiteral("PM_TREE_DEL")),
            &QAction::triggered, this, [this] { PM_TREE_DELClick(); });

    connect(m_taskLists, &TaskListView::SelectionTouched, this, &TMainFrm::UpdateTaskActions);
    connect(m_taskLists, &QWidget::customContextMenuRequested, this, &TMainFrm::PopupMenu2Popup);

    m_popupMenu2 = new QMenu(this);
    m_popupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    const auto add = [this](const char* action) {
        m_popupMenu2->addAction(Action(QLatin1String(action)));
    };
    for (const char* action : {"NewTask", "Open_Task", "Save_Task", "Copy_Task"}) {
        add(action);
    }
    m_popupMenu2->addSeparator()->setObjectName(QStringLiteral("N9"));
    QAction* restore = m_popupMenu2->addAction(QStringLiteral("还原(&U)"));
    restore->setObjectName(QStringLiteral("MI_RESTORE"));
    restore->setParent(this);
    connect(restore, &QAction::triggered, this, [this] { MI_RESTOREClick(); });
    for (const char* action :
         {"StartTask", "PauseTask", "DeleteTask", "RStartTask", "UpdateTask"}) {
        add(action);
    }
    m_popupMenu2->addSeparator()->setObjectName(QStringLiteral("N10"));
    for (const char* action : {"StartAllTask", "PauseAllTask", "DeleteAllTask"}) {
        add(action);
    }
    m_popupMenu2->addSeparator()->setObjectName(QStringLiteral("N12"));
    add("EditTask");
    add("viewReport");
    m_popupMenu2->setDefaultAction(Action(QStringLiteral("viewReport")));
}

void TMainFrm::LoadTaskList(int nodeId, bool force) {
    if (nodeId < CategoryTree::RecycleBinId || m_connection == nullptr) {
        return;
    }
    if (nodeId == m_currentCategoryId && !force) {
        return;
    }
    m_taskLists->Clear();
    const std::string sql = nodeId == CategoryTree::RecycleBinId
                                ? std::string("Select * From tasklib where bDeleted")
                                : "Select * From tasklib where cid in (" +
                                      Conns::CategoryIdList(*m_connection, std::string(), nodeId) +
                                      ") and not bDeleted";
    const auto query = m_connection->OpenQuery(sql);
    for (; !query->Eof(); query->Next()) {
        AddTaskRow(query->Text("id"), *m_connection, *query);
    }
    m_currentCategoryId = nodeId;
    for (const char* name : {"StartAllTask", "PauseAllTask", "DeleteAllTask"}) {
        Action(QLatin1String(name))->setEnabled(nodeId >= 0);
    }
    UpdateTaskActions();
}

void TMainFrm::AddTaskRow(const std::string& id, DbConnection& connection, const DbQuery& row) {
    TGatherTask* task = m_team->FindTask(id);
    if (task == nullptr) {
        m_team->AddTask(TaskInfoLoader::FromRow(connection, row, m_settings.AppPath()));
        task = m_team->FindTask(id);
    }
    const TTaskInfo& info = task->Info();
    m_taskLists->AddRow(TaskRow{Utf8(info.Id), Utf8(info.Name), info.Status,
                                info.RecordCount.load(), Utf8(info.Progress), Utf8(info.Elapsed),
                                Utf8(info.Description),
                                Utf8(ScheduleStore::NextRunText(connection, id, Schedule::Now()))});
}

void TMainFrm::UpdateTaskActions() {
    QTreeWidgetItem* row = m_taskLists->FirstSelected();
    const auto enable = [this](std::initializer_list<const char*> names, bool enabled) {
        for (const char* name : names) {
            Action(QLatin1String(name))->setEnabled(enabled);
        }
    };
    if (row == nullptr) {
        for (const char* name : TaskActionNames) {
            Action(QLatin1String(name))->setEnabled(false);
        }
        m_team->ShowTask("0");
        return;
    }
    enable({"DeleteTask", "Save_Task", "Copy_Task"}, true);
    const int status = TaskListView::Status(row);
    const bool idle = status == TaskStatus::Stopped || status == TaskStatus::Finished;
    enable({"StartTask", "RStartTask", "UpdateTask", "EditTask", "viewReport"}, idle);
    enable({"PauseTask"}, !idle);
    m_team->ShowTask(TaskListView::TaskId(row).toStdString());
}

void TMainFrm::SetTaskRunDate(const QString& taskId) {
    m_connection->Execute("Update tasklib set fDate = '" + NowText() +
                          "' where id=" + taskId.toStdString());
}

QStringList TMainFrm::SelectedTaskIds() const {
    QStringList ids;
    for (const QTreeWidgetItem* row : m_taskLists->SelectedRows()) {
        ids << TaskListView::TaskId(row);
    }
    return ids;
}

void TMainFrm::SelectAllRows() {
    m_taskLists->selectAll();
}

void TMainFrm::StartTaskExecute() {
    for (const QString& id : SelectedTaskIds()) {
        m_team->Start(id.toStdString());
    }
    UpdateTaskActions();
}

void TMainFrm::PauseTaskExecute() {
    for (const QString& id : SelectedTaskIds()) {
        m_team->Pause(id.toStdString());
    }
    UpdateTaskActions();
}

void TMainFrm::RStartTaskExecute() {
    for (QTreeWidgetItem* row : m_taskLists->SelectedRows()) {
        const std::string id = TaskListView::TaskId(row).toStdString();
        m_taskLists->SetSubItem(row, TaskListView::Progress,
                                QLatin1String(ResultDatabase::NoProgress));
        m_taskLists->SetSubItem(row, TaskListView::Records, QStringLiteral("0"));
        if (TGatherTask* task = m_team->FindTask(id)) {
            task->Info().ResetForRestart();
        }
        m_team->Start(id);
    }
    UpdateTaskActions();
}

void TMainFrm::UpdateTaskExecute() {
    for (const QString& id : SelectedTaskIds()) {
        m_team->StartUpdate(id.toStdString());
    }
    UpdateTaskActions();
}

void TMainFrm::DeleteTaskExecute() {
    const QStringList ids = SelectedTaskIds();
    if (m_currentCategoryId < 0) {
        ShowDeleteWindow(ids);
        return;
    }
    for (const QString& id : ids) {
        m_team->Remove(id.toStdString());
        m_connection->Execute("Update tasklib set bDeleted=True where id=" + id.toStdString());
    }
    LoadTaskList(m_currentCategoryId, true);
}

void TMainFrm::ShowDeleteWindow(const QStringList& ids) {
    m_delTask->ClearIds();
    for (const QString& id : ids) {
        m_delTask->AddId(id);
    }
    if (m_delTask->exec() == QDialog::Accepted) {
        LoadTaskList(m_currentCategoryId, true);
    }
}

void TMainFrm::PopupMenu2Popup(const QPoint& position) {
    const bool inBin = m_currentCategoryId < 0;
    for (QAction* item : m_popupMenu2->actions()) {
        item->setVisible(!inBin);
    }
    Action(QStringLiteral("DeleteTask"))->setVisible(true);
    Action(QStringLiteral("EditTask"))->setVisible(true);
    QAction* restore = findChild<QAction*>(QStringLiteral("MI_RESTORE"));
    restore->setVisible(inBin);
    UpdateTaskActions();
    restore->setEnabled(m_taskLists->FirstSelected() != nullptr);
    m_popupMenu2->popup(m_taskLists->viewport()->mapToGlobal(position));
}

void TMainFrm::DustBinRestoreExecute() {
    m_connection->Execute("Update tasklib set bDeleted = False");
    LoadTaskList(m_currentCategoryId, true);
}

void TMainFrm::DustBinEmptyExecute() {
    QStringList ids;
    {
        const auto query = m_connection->OpenQuery("Select id from tasklib where bDeleted");
        for (; !query->Eof(); query->Next()) {
            ids << Utf8(query->Text("id"));
        }
    }
    if (!ids.isEmpty()) {
        ShowDeleteWindow(ids);
    }
}

void TMainFrm::MI_RESTOREClick() {
    for (const QString& id : SelectedTaskIds()) {
        m_connection->Execute("Update tasklib Set bDeleted=False where id=" + id.toStdString());
    }
    LoadTaskList(m_currentCategoryId, true);
}

void TMainFrm::PM_TREE_DELClick() {
    QTreeWidgetItem* node = m_tree->MenuNode();
    if (node == nullptr) {
        return;
    }
    const NavTNode category = CategoryTree::Node(node);
    const auto answer =
        QMessageBox::question(this, windowTitle(),
                              QStringLiteral("你确实要删除类别 [") + category.caption +
                                  QStringLiteral("] 及其子类别吗？"),
                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    const std::string ids = Conns::CategoryIdList(*m_connection, std::string(), category.id);
    m_connection->Execute("Update tasklib set cid =0 where cid in (" + ids + ")");
    m_connection->Execute("Delete * From category where id in (" + ids + ")");
    m_tree->BuildTree();
}

void TMainFrm::Timer1Timer() {
    for (int i = 0; i < m_taskLists->RowCount(); ++i) {
        QTreeWidgetItem* row = m_taskLists->Row(i);
        if (TaskListView::Status(row) != TaskStatus::Running) {
            continue;
        }
        const QString next =
            TaskListView::NextElapsed(TaskListView::SubItemText(row, TaskListView::Elapsed));
        m_taskLists->SetSubItem(row, TaskListView::Elapsed, next);
        m_team->SetElapsed(TaskListView::TaskId(row).toStdString(), next.toStdString());
    }
}

void TMainFrm::ScheduleTimerTimer() {
    if (m_connection == nullptr) {
        return;
    }
    try {
        m_scheduler->StartDue(*m_connection);
        const LocalMinute now = Schedule::Now();
        for (int i = 0; i < m_taskLists->RowCount(); ++i) {
            QTreeWidgetItem* row = m_taskLists->Row(i);
            const std::string id = TaskListView::TaskId(row).toStdString();
            m_taskLists->SetSubItem(row, TaskListView::NextRun,
                                    Utf8(ScheduleStore::NextRunText(*m_connection, id, now)));
        }
    } catch (const DbError&) {
        return; // a busy or damaged main database: the next tick tries again, without a box
    }
    UpdateTaskActions();
}

void TMainFrm::MsgSndChange(const std::string& line) {
    m_lineHandler->Handle(line);
}

void TMainFrm::StatusChanged(const std::string& taskId, int status) {
    const QString id = Utf8(taskId);
    for (QTreeWidgetItem* row : m_taskLists->RowsOf(id)) {
        m_taskLists->SetStatus(row, status);
        SetTaskRunDate(id);
    }
}

void TMainFrm::ProgressChanged(const std::string& taskId, const std::string& progress) {
    for (QTreeWidgetItem* row : m_taskLists->RowsOf(Utf8(taskId))) {
        m_taskLists->SetSubItem(row, TaskListView::Progress, Utf8(progress));
    }
}

void TMainFrm::RecordCountChanged(const std::string& taskId, const std::string& count) {
    for (QTreeWidgetItem* row : m_taskLists->RowsOf(Utf8(taskId))) {
        m_taskLists->SetSubItem(row, TaskListView::Records, Utf8(count));
    }
}

void TMainFrm::CreationFailed(const std::string&) {
    QMessageBox::critical(this, windowTitle(),
                          QStringLiteral("创建数据库文件失败，请联系软件开发商！"));
}

void TMainFrm::LineHandled() {
    UpdateTaskActions();
}

} // namespace tarvik
