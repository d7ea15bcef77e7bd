// The main window's task side: loading the task list from the main database and the task team,
// the task and recycle-bin commands, the category deletion, the one-second tick and the handling
// of every progress line.
#include "AppSettings.h"
#include "Categories.h"
#include "CategoryTree.h"
#include "ConnectionText.h"
#include "DbConnection.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "ProgressLineHandler.h"
#include "ResultDatabase.h"
#include "ScheduleRunner.h"
#include "ScheduleStore.h"
#include "ServerFigures.h"
#include "SystemText.h"
#include "TDelTaskFrm.h"
#include "TMainFrm.h"
#include "TTaskTeam.h"
#include "TaskInfoLoader.h"
#include "TaskLib.h"
#include "TaskListView.h"
#include "TaskOptions.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace tarvik {

namespace {

// Every std::string this file shows in the list goes through here, so task texts are read as
// UTF-8.
QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The commands that work on the selected row; UpdateTaskActions turns all of them off when no row
// is selected, and otherwise sets each by the row's status.
const char* const TaskActionNames[] = {"StartTask",   "PauseTask",  "DeleteTask", "RStartTask",
                                       "RetryFailed", "UpdateTask", "EditTask",   "viewReport",
                                       "Save_Task",   "Copy_Task",  "RecoverTask"};

// An entry of the list's pop-up that stands for a shared action: its caption, picture, shortcut
// and state, and choosing it runs the action. Hiding the entry leaves the action alone.
void AddPopupEntry(QMenu* menu, const char* name, QAction* shared) {
    // The entry belongs to the menu and is destroyed with it; the shared action stays in the
    // window's action table.
    auto* entry = new QAction(menu);
    entry->setObjectName(QLatin1String(name));
    // Two actions with the same window-wide shortcut would be ambiguous in Qt and neither would
    // fire, so the entry's copy of the shortcut only applies while the menu itself has focus.
    entry->setShortcutContext(Qt::WidgetShortcut); // the window's action owns the shortcut
    // Copies what the menu shows from the shared action; the entry's own visibility is not copied,
    // so PopupMenu2Popup can hide entries per category.
    const auto follow = [entry, shared] {
        entry->setText(shared->text());
        entry->setIcon(shared->icon());
        entry->setShortcut(shared->shortcut());
        entry->setEnabled(shared->isEnabled());
    };
    follow();
    // Re-copied on every change of the shared action, for instance when UpdateTaskActions enables
    // or disables it; with the entry as context, the connection ends when the entry is destroyed.
    QObject::connect(shared, &QAction::changed, entry, follow);
    // Choosing the entry triggers the shared action, so the handler connected in
    // ConnectTaskCommands runs and the entry has no handler of its own.
    QObject::connect(entry, &QAction::triggered, shared, &QAction::trigger);
    menu->addAction(entry);
}

// What a server refuses of the runs: each of them needs the task's pages to itself, while on a
// server other processes may gather the same task at the same time.
const char* const OneProcessRunsRefused =
    "不能重新开始、重试失败的网页或增量更新任务：这些运行方式要求任务只由一个程序搜集，"
    "而服务器上的任务可以由多台机器同时搜集。可以用“开始”继续搜集；要从头搜集，"
    "请先编辑任务（保存后服务器上的数据会被删除）。";

} // namespace

void TMainFrm::SetConnection(DbConnection* connection) {
    m_connection = connection;
    // ServerUrl gives the server part of the connection text, empty for local files; every later
    // "on a server" test checks this string being non-empty.
    m_databaseUrl = connection != nullptr ? ConnectionText::ServerUrl(connection->ConnectionText())
                                          : std::string();
    // The team gets the URL before the connection, and the windows get the connection last, after
    // the tree and the delete window.
    m_team->SetDatabaseUrl(m_databaseUrl);
    m_team->SetMainDatabase(connection);
    m_tree->SetConnection(connection);
    m_delTask->SetConnection(connection);
    SetWindowConnections(connection);
    if (connection != nullptr) {
        // Timed runs need the main database, so a null connection stops the schedule tick.
        m_scheduleTimer->start();
    } else {
        m_scheduleTimer->stop();
    }
    if (!m_databaseUrl.empty()) {
        // The server's figures are only polled when a server is in use; local files get their
        // figures from the progress lines alone.
        m_figuresTimer->start();
    } else {
        m_figuresTimer->stop();
    }
}

// With local files the command goes on silently; on a server the user gets the reason and a hint
// on going back to files, and the caller must return.
bool TMainFrm::RefusedOnServer(const char* what) {
    if (m_databaseUrl.empty()) {
        return false;
    }
    QMessageBox::information(
        this, windowTitle(),
        QStringLiteral("本程序正在使用数据库服务器，") + QString::fromUtf8(what) +
            QStringLiteral("\n（要使用本机的数据库文件，请在“工具 - 选项”中清除数据库服务器的地址，"
                           "然后重新启动本程序）"));
    return true;
}

void TMainFrm::ConnectTaskCommands() {
    // Each handler is connected with the window as context, so it stops firing once the window is
    // gone.
    const auto on = [this](const char* name, auto handler) {
        connect(Action(QLatin1String(name)), &QAction::triggered, this, handler);
    };
    on("StartTask", [this] { StartTaskExecute(); });
    on("PauseTask", [this] { PauseTaskExecute(); });
    on("RStartTask", [this] { RStartTaskExecute(); });
    on("RetryFailed", [this] { RetryFailedExecute(); });
    on("UpdateTask", [this] { UpdateTaskExecute(); });
    on("DeleteTask", [this] { DeleteTaskExecute(); });
    on("RecoverTask", [this] { RecoverTaskExecute(); });
    // The "all" commands select every row of the list first and then run the same command as for a
    // selection, so the selection the user sees changes too.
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

    // The tree's own menu for the recycle bin uses the same two shared actions as the main menus.
    m_tree->SetBinActions(Action(QStringLiteral("DustBinRestore")),
                          Action(QStringLiteral("DustBinEmpty")));
    // A change of tree node loads the list without forcing, so choosing the node already shown
    // leaves the rows as they are.
    connect(m_tree, &CategoryTree::NodeChanged, this, [this](int id) {
        LoadTaskList(id, false);
        UpdateTaskActions();
    });
    // The tree's pop-up entry is looked up by its object name.
    connect(m_tree->PopupMenu()->findChild<QAction*>(QStringLiteral("PM_TREE_DEL")),
            &QAction::triggered, this, [this] { PM_TREE_DELClick(); });

    connect(m_taskLists, &TaskListView::SelectionTouched, this, &TMainFrm::UpdateTaskActions);
    connect(m_taskLists, &QWidget::customContextMenuRequested, this, &TMainFrm::PopupMenu2Popup);

    // The list's pop-up; its short entry names (D2, E2, V4) are what PopupMenu2Popup and the
    // default entry look up.
    m_popupMenu2 = new QMenu(this);
    m_popupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    const auto add = [this](const char* entry, const char* action) {
        AddPopupEntry(m_popupMenu2, entry, Action(QLatin1String(action)));
    };
    add("N5", "NewTask");
    add("O1", "Open_Task");
    add("S4", "Save_Task");
    add("C4", "Copy_Task");
    m_popupMenu2->addSeparator()->setObjectName(QStringLiteral("N9"));
    // The restore entry is the only one with no shared action: it is reparented to the window,
    // where PopupMenu2Popup finds it by name, and it stays in the menu.
    QAction* restore = m_popupMenu2->addAction(QStringLiteral("还原(&U)"));
    restore->setObjectName(QStringLiteral("MI_RESTORE"));
    restore->setParent(this);
    connect(restore, &QAction::triggered, this, [this] { MI_RESTOREClick(); });
    add("S2", "StartTask");
    add("P2", "PauseTask");
    add("D2", "DeleteTask");
    add("R1", "RStartTask");
    add("F2", "RetryFailed");
    add("U2", "UpdateTask");
    m_popupMenu2->addSeparator()->setObjectName(QStringLiteral("N10"));
    add("A2", "StartAllTask");
    add("B2", "PauseAllTask");
    add("C2", "DeleteAllTask");
    m_popupMenu2->addSeparator()->setObjectName(QStringLiteral("N12"));
    add("E2", "EditTask");
    add("V4", "viewReport");
    add("K2", "RecoverTask");
    // Qt shows the default entry in bold; here that is the entry for viewing the report.
    m_popupMenu2->setDefaultAction(m_popupMenu2->findChild<QAction*>(QStringLiteral("V4")));
}

void TMainFrm::LoadTaskList(int nodeId, bool force) {
    // Ids below the recycle bin's, and any call before SetConnection, leave the list alone.
    if (nodeId < CategoryTree::RecycleBinId || m_connection == nullptr) {
        return;
    }
    // The same node is only read again when force is set, as the commands that change tasks do.
    if (nodeId == m_currentCategoryId && !force) {
        return;
    }
    m_taskLists->Clear();
    const auto query = nodeId == CategoryTree::RecycleBinId
                           ? TaskLib::OpenDeleted(*m_connection)
                           : TaskLib::OpenCategory(*m_connection, nodeId);
    // One commit for the figures that newly listed tasks keep in the main database.
    DbTransaction listing(*m_connection);
    for (; !query->Eof(); query->Next()) {
        AddTaskRow(query->Text("id"), *m_connection, *query);
    }
    listing.Commit();
    // The current node changes only after every row was added.
    m_currentCategoryId = nodeId;
    // New rows are marked as running elsewhere at once rather than at the elsewhere timer's next
    // tick.
    PollRunsElsewhere();
    // The "all" commands are only offered in a real category (id 0 or more), not in the recycle
    // bin.
    for (const char* name : {"StartAllTask", "PauseAllTask", "DeleteAllTask"}) {
        Action(QLatin1String(name))->setEnabled(nodeId >= 0);
    }
    UpdateTaskActions();
}

void TMainFrm::AddTaskRow(const std::string& id, DbConnection& connection, const DbQuery& row) {
    // One statement for every setting of the task: a list of thousands of tasks pays for each.
    const TaskOptions::Values options = TaskOptions::ReadAll(connection, id);
    TGatherTask* task = m_team->FindTask(id);
    // A task the team already holds is kept, so a running task keeps its live status and figures
    // when the list is reloaded; only unknown ids are built from the query row.
    if (task == nullptr) {
        m_team->AddTask(TaskInfoLoader::FromRow(connection, row, m_settings.AppPath(), options));
        task = m_team->FindTask(id);
    }
    const TTaskInfo& info = task->Info();
    // The row shows the team's figures, not the query's, for tasks the team already held as well
    // as for new ones.
    m_taskLists->AddRow(TaskRow{Utf8(info.Id), Utf8(info.Name), info.Status,
                                info.RecordCount.load(), Utf8(info.Progress), Utf8(info.Elapsed),
                                Utf8(info.Description),
                                Utf8(ScheduleStore::NextRunText(options, Schedule::Now()))});
    if (!info.EndReason.empty()) {
        // The row just added is the last one with this id, so the end reason goes on that row.
        m_taskLists->SetEndReason(m_taskLists->RowsOf(Utf8(info.Id)).constLast(),
                                  Utf8(info.EndReason));
    }
}

void TMainFrm::UpdateTaskActions() {
    // With several rows selected, only the first decides which commands are enabled.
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
        // With no row selected, the information pages are given the id "0".
        m_team->ShowTask("0");
        return;
    }
    enable({"DeleteTask", "Save_Task", "Copy_Task"}, true);
    const int status = TaskListView::Status(row);
    // Only a stopped or finished task can be started, edited or reported; any other status (such
    // as running or waiting) enables Pause instead.
    const bool idle = status == TaskStatus::Stopped || status == TaskStatus::Finished;
    enable({"StartTask", "RStartTask", "RetryFailed", "UpdateTask", "EditTask", "viewReport"},
           idle);
    enable({"PauseTask"}, !idle);
    // Recovery needs an idle task and local database files.
    enable({"RecoverTask"}, idle && m_databaseUrl.empty());
    // Checked last so that it overrides the status: viewing the report, saving and copying stay as
    // set above.
    if (TaskListView::Elsewhere(row) != 0) {
        // Another process runs it: reading its data is all that stays.
        enable({"StartTask", "PauseTask", "DeleteTask", "RStartTask", "RetryFailed", "UpdateTask",
                "EditTask", "RecoverTask"},
               false);
    }
    // The information pages follow the first selected row.
    m_team->ShowTask(TaskListView::TaskId(row).toStdString());
}

void TMainFrm::SetTaskRunDate(const QString& taskId) {
    // Needs a connection; StatusChanged calls it for each row of a task whose status changed.
    TaskLib::SetRunDate(*m_connection, taskId.toStdString(), NowText());
}

void TMainFrm::KeepElapsed(const std::string& taskId) {
    TGatherTask* task = m_team->FindTask(taskId);
    if (task == nullptr || m_connection == nullptr) {
        return;
    }
    const std::string& elapsed = task->Info().Elapsed;
    // The zero time "0:0:0" is kept as an empty option.
    TaskOptions::Write(*m_connection, taskId, TaskOptions::Elapsed,
                       elapsed == "0:0:0" ? std::string() : elapsed);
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
    // Ids that another process holds are left out, with one warning for all of them; the rest
    // start.
    for (const QString& id : NotRunningElsewhere(SelectedTaskIds())) {
        m_team->Start(id.toStdString());
    }
    UpdateTaskActions();
}

void TMainFrm::PauseTaskExecute() {
    // Pausing applies to every selected id; NotRunningElsewhere is not applied here.
    for (const QString& id : SelectedTaskIds()) {
        m_team->Pause(id.toStdString());
    }
    UpdateTaskActions();
}

void TMainFrm::RStartTaskExecute() {
    if (RefusedOnServer(OneProcessRunsRefused)) {
        return;
    }
    // Pending figures from the previous run are shown now, so the next turn cannot write them over
    // the zeroed columns set below.
    ShowPendingFigures(); // figures of the run before must not land after the reset ones
    const QStringList free = NotRunningElsewhere(SelectedTaskIds());
    // The question only counts the ids that survived the elsewhere filter; a refusal leaves every
    // row untouched.
    if (!RestartConfirmed(free)) {
        return;
    }
    for (QTreeWidgetItem* row : m_taskLists->SelectedRows()) {
        const std::string id = TaskListView::TaskId(row).toStdString();
        // Selected rows of tasks held elsewhere are skipped.
        if (!free.contains(TaskListView::TaskId(row))) {
            continue;
        }
        // The columns are reset before Start, so the row reads as empty until the new run's lines
        // arrive.
        m_taskLists->SetSubItem(row, TaskListView::Progress,
                                QLatin1String(ResultDatabase::NoProgress));
        m_taskLists->SetSubItem(row, TaskListView::Records, QStringLiteral("0"));
        if (TGatherTask* task = m_team->FindTask(id)) {
            // The team's record is reset too, so Start counts from zero instead of resuming the
            // old figures.
            task->Info().ResetForRestart();
        }
        m_team->Start(id);
    }
    UpdateTaskActions();
}

bool TMainFrm::RestartConfirmed(const QStringList& ids) {
    // The records the rows show are what starting over throws away.
    qint64 records = 0;
    int tasks = 0;
    QString name;
    for (const QTreeWidgetItem* row : m_taskLists->SelectedRows()) {
        // The column shows grouped digits: "1,234" becomes 1234; text that is not a number counts
        // as 0.
        const qint64 count = TaskListView::SubItemText(row, TaskListView::Records)
                                 .remove(QLatin1Char(','))
                                 .toLongLong();
        // Example: two chosen rows showing "1,200" and "35" give records 1235 and tasks 2, so the
        // question names two tasks; a single such row names that task.
        if (ids.contains(TaskListView::TaskId(row)) && count > 0) {
            records += count;
            ++tasks;
            name = TaskListView::SubItemText(row, TaskListView::Name);
        }
    }
    // When no chosen task holds records, or no ids were given, starting over goes ahead without a
    // question.
    if (records == 0) {
        return true;
    }
    const QString what =
        tasks == 1 ? QStringLiteral("任务“%1”已搜集的 %2 条记录").arg(name).arg(records)
                   : QStringLiteral(" %1 个任务已搜集的共 %2 条记录").arg(tasks).arg(records);
    return QMessageBox::question(
               this, windowTitle(),
               QStringLiteral("重新开始将丢弃%1，且不能恢复。确定要重新开始吗？").arg(what),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TMainFrm::RetryFailedExecute() {
    if (RefusedOnServer(OneProcessRunsRefused)) {
        return;
    }
    QStringList nothing;
    for (const QString& id : NotRunningElsewhere(SelectedTaskIds())) {
        // StartRetry returns false when a task has no failed pages; those ids are gathered for one
        // message.
        if (!m_team->StartRetry(id.toStdString())) {
            nothing << id;
        }
    }
    UpdateTaskActions();
    if (!nothing.isEmpty()) {
        // The ids are joined with "、", so tasks 3 and 7 give one line naming "3、7" followed by the
        // team's text.
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("任务 %1：%2")
                                     .arg(nothing.join(QStringLiteral("、")),
                                          QString::fromUtf8(TTaskTeam::NothingToRetryText)));
    }
}

void TMainFrm::UpdateTaskExecute() {
    if (RefusedOnServer(OneProcessRunsRefused)) {
        return;
    }
    for (const QString& id : NotRunningElsewhere(SelectedTaskIds())) {
        m_team->StartUpdate(id.toStdString());
    }
    UpdateTaskActions();
}

void TMainFrm::DeleteTaskExecute() {
    const QStringList ids = NotRunningElsewhere(SelectedTaskIds());
    if (ids.isEmpty()) {
        return;
    }
    // A negative current id is the recycle bin: there, deleting removes tasks for good through the
    // delete window.
    if (m_currentCategoryId < 0) {
        ShowDeleteWindow(ids);
        return;
    }
    for (const QString& id : ids) {
        // Outside the bin, the task leaves the team before its row moves to the recycle bin.
        m_team->Remove(id.toStdString());
        TaskLib::MoveToRecycleBin(*m_connection, id.toStdString());
    }
    LoadTaskList(m_currentCategoryId, true);
}

void TMainFrm::ShowDeleteWindow(const QStringList& ids) {
    m_delTask->ClearIds();
    for (const QString& id : ids) {
        m_delTask->AddId(id);
    }
    // The dialog is modal; the list is only reloaded when it was accepted.
    if (m_delTask->exec() == QDialog::Accepted) {
        LoadTaskList(m_currentCategoryId, true);
    }
}

void TMainFrm::PopupMenu2Popup(const QPoint& position) {
    const bool inBin = m_currentCategoryId < 0;
    for (QAction* item : m_popupMenu2->actions()) {
        // In the recycle bin every entry and separator is hidden, then deleting, editing and
        // restoring are shown again; outside it restore stays hidden.
        item->setVisible(!inBin);
    }
    for (const char* entry : {"D2", "E2"}) {
        m_popupMenu2->findChild<QAction*>(QLatin1String(entry))->setVisible(true);
    }
    QAction* restore = findChild<QAction*>(QStringLiteral("MI_RESTORE"));
    restore->setVisible(inBin);
    // Refreshes the shared actions, so the entries copied from them are up to date before the menu
    // opens.
    UpdateTaskActions();
    restore->setEnabled(m_taskLists->FirstSelected() != nullptr);
    // A scroll area's context-menu position is relative to its viewport, so the viewport maps it
    // to the screen.
    m_popupMenu2->popup(m_taskLists->viewport()->mapToGlobal(position));
}

void TMainFrm::DustBinRestoreExecute() {
    TaskLib::RestoreAll(*m_connection);
    LoadTaskList(m_currentCategoryId, true);
}

void TMainFrm::DustBinEmptyExecute() {
    QStringList ids;
    // An empty recycle bin opens no window.
    for (const std::string& id : TaskLib::DeletedIds(*m_connection)) {
        ids << Utf8(id);
    }
    if (!ids.isEmpty()) {
        ShowDeleteWindow(ids);
    }
}

void TMainFrm::MI_RESTOREClick() {
    // Every selected id is restored, then the bin's list is read again.
    for (const QString& id : SelectedTaskIds()) {
        TaskLib::Restore(*m_connection, id.toStdString());
    }
    LoadTaskList(m_currentCategoryId, true);
}

void TMainFrm::PM_TREE_DELClick() {
    // The node the tree's pop-up was opened on, not necessarily the selected one.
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
    Categories::DeleteSubtree(*m_connection, category.id);
    // The tree is rebuilt from the database after the subtree is gone.
    m_tree->BuildTree();
}

void TMainFrm::Timer1Timer() {
    for (int i = 0; i < m_taskLists->RowCount(); ++i) {
        QTreeWidgetItem* row = m_taskLists->Row(i);
        // Only running rows count on; waiting or stopped rows keep their time.
        if (TaskListView::Status(row) != TaskStatus::Running) {
            continue;
        }
        const QString next =
            TaskListView::NextElapsed(TaskListView::SubItemText(row, TaskListView::Elapsed));
        m_taskLists->SetSubItem(row, TaskListView::Elapsed, next);
        const std::string id = TaskListView::TaskId(row).toStdString();
        // The team keeps the same text, so KeepElapsed and a later reload see the new time.
        m_team->SetElapsed(id, next.toStdString());
        // The time has no padding and ends in ":0" only at whole minutes, for instance "0:3:0";
        // "1:5:10" does not match.
        if (next.endsWith(QLatin1String(":0"))) {
            // Once a minute as well, so that a program that ends without stopping its tasks
            // loses at most a minute of the count.
            try {
                KeepElapsed(id);
            } catch (const DbError&) {
                // a busy main database: the next minute or the next stop keeps it
            }
        }
    }
}

void TMainFrm::ScheduleTimerTimer() {
    if (m_connection == nullptr) {
        return;
    }
    try {
        // Due tasks start first, and then all rows get their next run from the one moment now.
        m_scheduler->StartDue(*m_connection);
        const LocalMinute now = Schedule::Now();
        for (int i = 0; i < m_taskLists->RowCount(); ++i) {
            QTreeWidgetItem* row = m_taskLists->Row(i);
            const std::string id = TaskListView::TaskId(row).toStdString();
            m_taskLists->SetSubItem(row, TaskListView::NextRun,
                                    Utf8(ScheduleStore::NextRunText(*m_connection, id, now)));
        }
    } catch (const DbError&) {
        // A database error also skips the action update below.
        return; // a busy or damaged main database: the next tick tries again, without a box
    }
    UpdateTaskActions();
}

void TMainFrm::FiguresTimerTimer() {
    // Hidden while in the tray, or with an empty list, the server is not asked.
    if (m_connection == nullptr || m_taskLists->RowCount() == 0 || !isVisible()) {
        return;
    }
    std::vector<std::string> ids;
    for (int i = 0; i < m_taskLists->RowCount(); ++i) {
        ids.push_back(TaskListView::TaskId(m_taskLists->Row(i)).toStdString());
    }
    std::map<std::string, ServerFigures::Figures> figures;
    try {
        figures = ServerFigures::Read(*m_connection, ids);
    } catch (const DbError&) {
        return; // a server out of reach for a moment: the next tick asks again, without a box
    }
    // Lines handled before the server's figures are flushed first, so the server's newer figures
    // are the last written.
    ShowPendingFigures(); // the server's figures are newer than the lines handled before
    for (int i = 0; i < m_taskLists->RowCount(); ++i) {
        QTreeWidgetItem* row = m_taskLists->Row(i);
        const std::string id = TaskListView::TaskId(row).toStdString();
        // A task the server did not report gets a default-constructed entry from the map.
        const ServerFigures::Figures& shown = figures[id];
        m_taskLists->SetSubItem(row, TaskListView::Records, QString::number(shown.records));
        m_taskLists->SetSubItem(row, TaskListView::Progress, Utf8(shown.progress));
        if (TGatherTask* task = m_team->FindTask(id)) {
            // This process's own record and progress lines count on from the server's figures,
            // so that they agree with the rows of the other processes' work.
            TTaskInfo& info = task->Info();
            // The team's counters take the server's figures, cast to 32 bits.
            info.RecordCount.store(static_cast<std::int32_t>(shown.records));
            info.ExpectedTotal.store(static_cast<std::int32_t>(shown.expected));
            info.VisitedTotal.store(static_cast<std::int32_t>(shown.visited));
            // A running task keeps its own progress text in the team; only idle ones take the
            // server's text, though the row shows it either way.
            if (TaskListView::Status(row) == TaskStatus::Stopped ||
                TaskListView::Status(row) == TaskStatus::Finished) {
                info.Progress = shown.progress;
            }
        }
    }
}

void TMainFrm::MsgSndChange(const std::string& line) {
    // The handler parses the line and calls back the overrides below; after each handled line
    // LineHandled is called.
    m_lineHandler->Handle(line);
}

void TMainFrm::StatusChanged(const std::string& taskId, int status) {
    // A row's figures are final before its status says the task ended.
    ShowPendingFigures();
    const QString id = Utf8(taskId);
    TGatherTask* task = m_team->FindTask(taskId);
    for (QTreeWidgetItem* row : m_taskLists->RowsOf(id)) {
        m_taskLists->SetStatus(row, status);
        // The run date is written once for each row with this id.
        SetTaskRunDate(id);
        if (task != nullptr) {
            m_taskLists->SetEndReason(row, Utf8(task->Info().EndReason)); // "" while it runs
        }
    }
    // Every status other than running also keeps the running time, so waiting and stopped tasks
    // lose none of it.
    if (status != TaskStatus::Running) {
        KeepElapsed(taskId);
    }
    if ((status == TaskStatus::Stopped || status == TaskStatus::Finished) &&
        m_connection != nullptr) {
        // The run closed the result file: its figures are kept for the next start.
        TaskInfoLoader::KeepFigures(*m_connection, m_settings.AppPath(), taskId);
    }
}

TMainFrm::PendingFigures& TMainFrm::PendingFiguresOf(const std::string& taskId) {
    // A handful of tasks run at once: a scan beats a hash here.
    for (auto& [id, figures] : m_pendingFigures) {
        if (id == taskId) {
            return figures;
        }
    }
    // The reference lasts until the next new entry; both callers use it at once.
    return m_pendingFigures.emplace_back(taskId, PendingFigures{}).second;
}

void TMainFrm::ProgressChanged(const std::string& taskId, const std::string& progress) {
    PendingFiguresOf(taskId).progress = progress;
}

void TMainFrm::RecordCountChanged(const std::string& taskId, const std::string& count) {
    PendingFiguresOf(taskId).records = count;
}

void TMainFrm::ShowPendingFigures() {
    for (const auto& [taskId, figures] : m_pendingFigures) {
        for (QTreeWidgetItem* row : m_taskLists->RowsOf(Utf8(taskId))) {
            // An empty text means no line came for that column, so the column keeps what it
            // showed.
            if (!figures.records.empty()) {
                m_taskLists->SetSubItem(row, TaskListView::Records, Utf8(figures.records));
            }
            if (!figures.progress.empty()) {
                m_taskLists->SetSubItem(row, TaskListView::Progress, Utf8(figures.progress));
            }
        }
    }
    // Every entry is dropped after showing, so each turn starts empty.
    m_pendingFigures.clear();
}

void TMainFrm::TaskFaulted(const std::string&, const std::string& message) {
    QMessageBox::critical(this, windowTitle(), QString::fromStdString(message));
}

void TMainFrm::CreationFailed(const std::string& taskId) {
    // When the task's fault message is already set, TaskFaulted has shown the cause, so no second
    // box follows.
    if (TGatherTask* task = m_team->FindTask(taskId); task && !task->Info().FaultMessage.empty()) {
        return; // the fault that made it fail was said (TaskFaulted)
    }
    TGatherTask* task = m_team->FindTask(taskId);
    // The message depends on the case: on a server the server's text, else the task's end reason
    // if it has one, else the text about the data folder.
    QMessageBox::critical(this, windowTitle(),
                          !m_databaseUrl.empty()
                              ? QStringLiteral("无法在数据库服务器上建立或读取任务的表，"
                                               "请检查服务器的连接后再开始任务！")
                          : task != nullptr && !task->Info().EndReason.empty()
                              ? Utf8(task->Info().EndReason)
                              : QStringLiteral("无法建立结果数据库，请检查 data 文件夹！"));
}

void TMainFrm::RunningElsewhere(const std::string& taskId, long holder) {
    // A line saying the task's file is held by another process; the holder number appears in the
    // message.
    QMessageBox::warning(this, windowTitle(), RunningElsewhereText(taskId, holder));
}

void TMainFrm::DatabaseDamaged(const std::string&, const std::string& message) {
    // Shows the damage message as the line gave it; the task menu's recovery command is what
    // repairs the file.
    QMessageBox::critical(this, windowTitle(), QString::fromStdString(message));
}

void TMainFrm::LineHandled() {
    // Starting the timer only when it is not yet active makes a burst of lines lead to one
    // timeout, instead of each line pushing it back.
    if (!m_actionsTimer->isActive()) {
        m_actionsTimer->start();
    }
}

} // namespace tarvik
