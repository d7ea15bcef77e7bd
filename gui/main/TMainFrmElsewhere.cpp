// The main window's side of one runner per task: rows of tasks that another process gathers
// (tarvik-cli, a timed `due`, a second copy of this program) are shown as running elsewhere and
// are not started, edited or deleted; and the task menu's recovery of a damaged database.
#include "TMainFrm.h"

#include "AppSettings.h"
#include "DatabaseRecovery.h"
#include "ResultDatabase.h"
#include "TTaskTeam.h"
#include "TaskListView.h"
#include "TaskRunLock.h"

#include <QAction>
#include <QMessageBox>
#include <QTimer>

#include <unistd.h>

namespace tarvik {

QString TMainFrm::RunningElsewhereText(const std::string& taskId, long holder) {
    return QStringLiteral("任务 %1 正在由另一个进程运行（进程号 %2），不能开始、编辑或删除它；"
                          "请等那个进程结束后再试。查看搜集数据不受影响。")
        .arg(QString::fromStdString(taskId),
             holder > 0 ? QString::number(holder) : QStringLiteral("未知"));
}

long TMainFrm::HolderElsewhere(const std::string& taskId) const {
    if (!m_databaseUrl.empty()) {
        return 0; // on a server the page claims share a task among processes
    }
    if (const TGatherTask* task = m_team->FindTask(taskId)) {
        const int status = const_cast<TGatherTask*>(task)->Info().Status;
        if (status == TaskStatus::Running || status == TaskStatus::Waiting) {
            return 0; // this program's own run
        }
    }
    const long holder = TaskRunLock::Holder(ResultDatabase::FilePath(m_settings.AppPath(), taskId));
    return holder == static_cast<long>(::getpid()) ? 0 : holder;
}

void TMainFrm::PollRunsElsewhere() {
    QTreeWidgetItem* selected = m_taskLists->FirstSelected();
    const long selectedBefore = selected ? TaskListView::Elsewhere(selected) : 0;
    for (int i = 0; i < m_taskLists->RowCount(); ++i) {
        QTreeWidgetItem* row = m_taskLists->Row(i);
        const std::string id = TaskListView::TaskId(row).toStdString();
        const long holder = HolderElsewhere(id);
        m_taskLists->SetElsewhere(row, holder,
                                  holder != 0 ? RunningElsewhereText(id, holder) : QString());
    }
    if (selected && TaskListView::Elsewhere(selected) != selectedBefore) {
        UpdateTaskActions();
    }
}

QStringList TMainFrm::NotRunningElsewhere(const QStringList& ids) {
    QStringList free;
    QString refusal;
    for (const QString& id : ids) {
        const long holder = HolderElsewhere(id.toStdString());
        if (holder == 0) {
            free << id;
        } else if (refusal.isEmpty()) {
            refusal = RunningElsewhereText(id.toStdString(), holder);
        }
    }
    if (!refusal.isEmpty()) {
        PollRunsElsewhere();
        QMessageBox::warning(this, windowTitle(), refusal);
    }
    return free;
}

void TMainFrm::RecoverTaskExecute() {
    if (RefusedOnServer("“恢复损坏的数据库”只用于本机的数据库文件，服务器自己保护它的表。")) {
        return;
    }
    const QTreeWidgetItem* row = m_taskLists->FirstSelected();
    if (row == nullptr) {
        return;
    }
    const std::string id = TaskListView::TaskId(row).toStdString();
    // The task's run-time record knows the figures of the file before; it is made anew from
    // the recovered one, so that the next start resumes instead of starting over.
    m_team->Remove(id);
    const DatabaseRecovery::TaskOutcome outcome =
        DatabaseRecovery::RecoverTask(m_settings.AppPath(), id);
    LoadTaskList(m_currentCategoryId, true);
    const QString text = QString::fromStdString(outcome.message);
    if (outcome.result == DatabaseRecovery::TaskResult::Recovered) {
        QMessageBox::information(this, windowTitle(), text);
    } else if (outcome.result == DatabaseRecovery::TaskResult::RunningElsewhere) {
        QMessageBox::warning(this, windowTitle(), RunningElsewhereText(id, outcome.holder));
    } else {
        QMessageBox::critical(this, windowTitle(), text);
    }
}

} // namespace tarvik
