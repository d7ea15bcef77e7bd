// The main window: menu row, large tool bar, category tree, task list, information pages and
// advertisement panel; the shared actions, the tray icon and the handling of progress lines.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include "TaskRowView.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QMenu;
class QSplitter;
class QSplitterHandle;
class QStackedWidget;
class QSystemTrayIcon;
class QTabBar;
class QTextBrowser;
class QTimer;
class QTreeWidgetItem;

namespace tarvik {

class AppSettings;
class CategoryTree;
class DbConnection;
class DbQuery;
class TDynaPage;
class ProgressChannel;
class ProgressLineHandler;
class ScheduleRunner;
class TAboutFrm;
class TBase64Frm;
class TDelTaskFrm;
class TExpdbFrm;
class TOptionFrm;
class TRuleEditFrm;
class TTaskEditFrm;
class TUrlCodeFrm;
class TWebSourceFrm;
class TtaskTypeFrm;
class TviewReporterFrm;
class TSplashFrm;
class TTaskTeam;
class TaskListView;

class TMainFrm final : public QMainWindow, private TaskRowView {
    Q_OBJECT
public:
    explicit TMainFrm(AppSettings& settings, QWidget* parent = nullptr);
    ~TMainFrm() override;

    // Start-up hands over the splash window; the first activation destroys it.
    void SetSplash(TSplashFrm* splash);
    // The main connection, given once start-up has opened it (it is made after this window).
    void SetConnection(DbConnection* connection);
    // The first activation builds the tree, which loads the list; later ones do nothing.
    void FormActivate();

    QAction* Action(const QString& name) const;
    TTaskTeam& TaskTeam() { return *m_team; }
    ProgressChannel& Channel() { return *m_channel; }
    int CurrentCategoryId() const { return m_currentCategoryId; }

    // Operations the editors, the task files and the progress lines use.
    void LoadTaskList(int nodeId, bool force);
    void UpdateTaskActions();
    void SetTaskRunDate(const QString& taskId);
    // Keeps the task's running time in the main database, so that it counts on after the
    // program starts again.
    void KeepElapsed(const std::string& taskId);
    // Handles every line the channel delivers (MsgSndChange).
    void MsgSndChange(const std::string& line);
    // One second of running time for every running row.
    void Timer1Timer();
    // Starts the tasks whose timed run has come and shows every row's next run.
    void ScheduleTimerTimer();
    // On a server: every listed task's record count and progress as the server has them, also
    // those gathered by other processes and machines.
    void FiguresTimerTimer();

    void ShowNavPanel(bool visible);
    void ShowTaskInfoPanel(bool visible);
    void ShowToolBar(bool visible);
    void MinimizeToTray();
    void RestoreFromTray();

signals:
    // The window was closed: the program ends.
    void Closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateCentre();
    void CreateTray();
    void ConnectCommands();
    void ConnectTaskCommands();
    // The editors, tools and data windows, and the commands that open them.
    void CreateWindows();
    void ConnectWindows();
    void SetWindowConnections(DbConnection* connection);
    void viewReportExecute();
    void RebuildTreeAfter(int dialogResult);
    static int ParentNodeId(const QTreeWidgetItem* node);
    QWidget* CreateNavPan();
    QWidget* CreateContentPan();
    QWidget* CreateAdPan();
    void ShowPanel(QWidget* panel, QSplitterHandle* handle, const QString& menuItem, bool visible);
    // A page of the installation (help, tips): the program directory's, else the package's.
    QString InstalledPage(const char* relativePath) const;
    void OpenInstalledPage(const char* relativePath);
    // Closing: running and waiting tasks are paused, so the next start resumes them.
    void PauseEveryTask();
    // On a server, says that the command works on files only (what names it) and returns true.
    bool RefusedOnServer(const char* what);

    // Task list and commands.
    void AddTaskRow(const std::string& id, DbConnection& connection, const DbQuery& row);
    QStringList SelectedTaskIds() const;
    void SelectAllRows();
    void StartTaskExecute();
    void PauseTaskExecute();
    void RStartTaskExecute();
    // Before starting over: when the tasks hold records, whether the user lets them go (the
    // question names their number).
    bool RestartConfirmed(const QStringList& ids);
    // Visits only the selected tasks' failed pages again.
    void RetryFailedExecute();
    // Gathers only the selected tasks' new records.
    void UpdateTaskExecute();
    void DeleteTaskExecute();
    // One runner per task: what is said of a task another process gathers, who that is (0
    // none, also for this program's own runs and on a server), the rows marked by a poll, and
    // the ids of a command without those tasks (said once in a message box).
    static QString RunningElsewhereText(const std::string& taskId, long holder);
    long HolderElsewhere(const std::string& taskId) const;
    void PollRunsElsewhere();
    QStringList NotRunningElsewhere(const QStringList& ids);
    // "恢复损坏的数据库(&K)...": DatabaseRecovery::RecoverTask for the selected task.
    void RecoverTaskExecute();
    void PopupMenu2Popup(const QPoint& position);
    void ShowDeleteWindow(const QStringList& ids);
    // Recycle bin and categories.
    void DustBinRestoreExecute();
    void DustBinEmptyExecute();
    void MI_RESTOREClick();
    void PM_TREE_DELClick();
    // What a progress line changes in the list.
    void StatusChanged(const std::string& taskId, int status) override;
    void ProgressChanged(const std::string& taskId, const std::string& progress) override;
    void RecordCountChanged(const std::string& taskId, const std::string& count) override;
    void CreationFailed(const std::string& taskId) override;
    void RunningElsewhere(const std::string& taskId, long holder) override;
    void DatabaseDamaged(const std::string& taskId, const std::string& message) override;
    void TaskFaulted(const std::string& taskId, const std::string& message) override;
    void LineHandled() override;
    // Puts the figures the lines brought since the last turn into their task rows.
    void ShowPendingFigures();

    AppSettings& m_settings;
    DbConnection* m_connection = nullptr;
    // The server the main connection is on; empty for the files.
    std::string m_databaseUrl;
    std::unique_ptr<ProgressChannel> m_channel;
    std::unique_ptr<TTaskTeam> m_team;
    std::unique_ptr<ProgressLineHandler> m_lineHandler;
    std::unique_ptr<ScheduleRunner> m_scheduler;
    QHash<QString, QAction*> m_actions;
    QPointer<TSplashFrm> m_splash;
    bool m_firstActivation = true;
    int m_currentCategoryId = -1;

    QToolBar* m_menuRow = nullptr;
    QToolBar* m_toolBar = nullptr;
    QSplitter* m_mainSplit = nullptr;
    QSplitter* m_contentSplit = nullptr;
    QWidget* m_navPan = nullptr;
    QWidget* m_taskInfoPan = nullptr;
    CategoryTree* m_tree = nullptr;
    TaskListView* m_taskLists = nullptr;
    QStackedWidget* m_tiShow = nullptr;
    QTabBar* m_tiSelect = nullptr;
    std::unique_ptr<TDynaPage> m_infoPages;
    QTextBrowser* m_adBrowser = nullptr;
    QTimer* m_timer = nullptr;
    QTimer* m_scheduleTimer = nullptr;
    // Runs while the main connection is on a server.
    QTimer* m_figuresTimer = nullptr;
    // Looks for tasks that other processes gather (files only).
    QTimer* m_elsewhereTimer = nullptr;
    // The task rows' figures and the task actions follow the handled lines once per turn of the
    // event loop, not once per line: a gathering task sends a line per record.
    QTimer* m_actionsTimer = nullptr;
    // The latest record count and progress per task (empty: none came) since the last turn.
    struct PendingFigures {
        std::string records;
        std::string progress;
    };
    std::vector<std::pair<std::string, PendingFigures>> m_pendingFigures;
    PendingFigures& PendingFiguresOf(const std::string& taskId);
    QMenu* m_popupMenu2 = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    TAboutFrm* m_about = nullptr;
    TDelTaskFrm* m_delTask = nullptr;
    TRuleEditFrm* m_ruleEdit = nullptr;
    TTaskEditFrm* m_taskEdit = nullptr;
    TBase64Frm* m_base64 = nullptr;
    TUrlCodeFrm* m_urlCode = nullptr;
    TWebSourceFrm* m_webSource = nullptr;
    TExpdbFrm* m_expdb = nullptr;
    TviewReporterFrm* m_viewReporter = nullptr;
    TtaskTypeFrm* m_taskType = nullptr;
    TOptionFrm* m_option = nullptr;
};

} // namespace tarvik
