// The task list TaskLists: one row per listed task, with the row layout the commands and the
// progress lines rely on (status picture, name, records, progress, elapsed time, description, and
// the hidden task id).
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTreeWidget>

namespace tarvik {

// The listed values of one task.
struct TaskRow {
    QString id;
    QString name;
    int status = 1;
    int recordCount = 0;
    QString progress;
    QString elapsed;
    QString description;
    QString nextRun; // the next timed run, "" when the task has none
};

class TaskListView final : public QTreeWidget {
    Q_OBJECT
public:
    // Sub-items in the system's numbering: 0 name, 1 records, 2 progress, 3 elapsed,
    // 4 description; the task id and the last run have no column. The next timed run comes
    // after them all, so that the others keep their places.
    enum SubItem { Name = 0, Records = 1, Progress = 2, Elapsed = 3, Description = 4, NextRun = 5 };

    explicit TaskListView(QWidget* parent = nullptr);

    void Clear();
    void AddRow(const TaskRow& row);

    static QString TaskId(const QTreeWidgetItem* row);
    static int Status(const QTreeWidgetItem* row);
    static QString SubItemText(const QTreeWidgetItem* row, SubItem subItem);

    // The rows of a task id (a task is listed once, but the list keeps no such promise).
    QList<QTreeWidgetItem*> RowsOf(const QString& taskId) const;
    void SetStatus(QTreeWidgetItem* row, int status);
    // Another process runs the row's task (holder: its process id, -1 unknown; 0: none does):
    // the row shows the running picture greyed, "别处运行中" as its elapsed time and the
    // reason as its tip, until the lock is free again.
    void SetElsewhere(QTreeWidgetItem* row, long holder, const QString& tip);
    static long Elsewhere(const QTreeWidgetItem* row);
    // Why the task's last run ended: the row's tip while no other process runs it.
    void SetEndReason(QTreeWidgetItem* row, const QString& reason);
    static QString EndReason(const QTreeWidgetItem* row);
    void SetSubItem(QTreeWidgetItem* row, SubItem subItem, const QString& text);

    // Selected rows in list order; the first of them or null.
    QList<QTreeWidgetItem*> SelectedRows() const;
    QTreeWidgetItem* FirstSelected() const;
    QTreeWidgetItem* Row(int index) const { return topLevelItem(index); }
    int RowCount() const { return topLevelItemCount(); }

    // "h:m:s" one second later, decimal without leading zeros; hours have no bound.
    static QString NextElapsed(const QString& elapsed);

signals:
    // A row became selected, the list was clicked, or an arrow key moved the selection.
    void SelectionTouched();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QHash<QString, QList<QTreeWidgetItem*>> m_rowsById;
};

} // namespace tarvik
