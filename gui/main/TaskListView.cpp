// The task list: report view, whole rows, several selectable, grid lines, no editing, no sorting;
// rows are found by task id through a hash, so a progress line touches its row in constant time.
#include "TaskListView.h"

#include "ArtWork.h"
#include "SelectionLook.h"
#include "SystemText.h"
#include "TTaskInfo.h"
#include "TaskProgressDelegate.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <array>

namespace tarvik {

namespace {

// All per-row data lives in column 0's item data, next to its state icon.
constexpr int IdRole = Qt::UserRole;
constexpr int StatusRole = Qt::UserRole + 2;
constexpr int ElsewhereRole = Qt::UserRole + 3;
constexpr int ElapsedRole = Qt::UserRole + 4; // the elapsed text a run elsewhere covers
constexpr int EndReasonRole = Qt::UserRole + 5;
// ArtWork supplies the state pictures as indices 0 to 3.
constexpr int StateCount = 4;
constexpr int StateIconSize = 18;
// Room around a cell's text: the item's margins and the grid line.
constexpr int CellPadding = 16;
// Written into the Elapsed column while another holder runs the task; its width also sets that
// column's minimum.
const char* const ElsewhereText = "别处运行中";
// The widest record count the column shows in full (larger ones are rare and elided).
const char* const WidestCount = "99999999";

// Entries are in column order; width is the minimum, widened in the constructor to fit the texts.
struct Column {
    const char* caption;
    int width;
    Qt::Alignment alignment;
};
constexpr std::array<Column, 7> Columns{{{"状态", 36, Qt::AlignLeft},
                                         {"任务名称", 180, Qt::AlignLeft},
                                         {"记录数", 60, Qt::AlignHCenter},
                                         {"任务进度", 100, Qt::AlignHCenter},
                                         {"用时", 80, Qt::AlignHCenter},
                                         {"任务描述", 280, Qt::AlignLeft},
                                         {"下次运行", 120, Qt::AlignHCenter}}};

// Column 0 holds the state icon, so every SubItem is shifted one column right. Worked: a SubItem
// of value 0 lands in column 1.
int ColumnOf(TaskListView::SubItem subItem) {
    return int(subItem) + 1;
}

// The icons are built once, on first use. A status outside 0 to 3 falls back to icon 1. Worked:
// status 7 or −1 shows icon 1.
const QIcon& StateIcon(int status) {
    static const std::array<QIcon, StateCount> icons = [] {
        std::array<QIcon, StateCount> made;
        for (int i = 0; i < StateCount; ++i) {
            made[i] = QIcon(ArtWork::TaskStatePicture(i));
        }
        return made;
    }();
    return icons[(status >= 0 && status < StateCount) ? status : 1];
}

} // namespace

TaskListView::TaskListView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("TaskLists"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(StateIconSize, StateIconSize));
    setContextMenuPolicy(Qt::CustomContextMenu);
    KeepSelectionVisible(*this);
    setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                                 "border-bottom: 1px solid #d0d0d0; }"
                                 "QTreeView::item:selected { background: palette(highlight); "
                                 "color: palette(highlighted-text); }"));

    setColumnCount(int(Columns.size()));
    QStringList captions;
    for (const Column& column : Columns) {
        captions << QString::fromUtf8(column.caption);
    }
    setHeaderLabels(captions);
    // The header takes no clicks and keeps its order, matching the unsorted list; columns keep the
    // widths set below.
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // Wide enough for the caption and for the texts the program writes into the column.
    const QFontMetrics metrics = fontMetrics();
    const int elsewhereWidth =
        metrics.horizontalAdvance(QString::fromUtf8(ElsewhereText)) + CellPadding;
    // Each column takes the larger of its table width and its caption plus padding. Worked: a 40
    // px caption gives 56, which beats the status column's 36.
    for (int i = 0; i < int(Columns.size()); ++i) {
        int width = std::max(Columns[i].width,
                             header()->fontMetrics().horizontalAdvance(captions[i]) + CellPadding);
        if (i == ColumnOf(Elapsed)) {
            width = std::max(width, elsewhereWidth);
        }
        if (i == ColumnOf(Records)) {
            width = std::max(width, metrics.horizontalAdvance(QString::fromLatin1(WidestCount)) +
                                        CellPadding);
        }
        setColumnWidth(i, width);
        headerItem()->setTextAlignment(i, Columns[i].alignment | Qt::AlignVCenter);
    }
    // Only the progress column is drawn by the delegate; the others are drawn as plain text.
    setItemDelegateForColumn(ColumnOf(Progress), new TaskProgressDelegate(this));

    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Only a row becoming selected counts, not a row being deselected.
        if (!selectedItems().isEmpty()) {
            emit SelectionTouched();
        }
    });
}

// The hash is emptied with the items, since clear() deletes the items the hash points to.
void TaskListView::Clear() {
    m_rowsById.clear();
    clear();
}

// The status column gets no text; SetStatus gives it its icon after the item is in the tree. The
// hash keeps a list per id, so a repeated id adds a second row instead of replacing the first.
void TaskListView::AddRow(const TaskRow& row) {
    auto* item = new QTreeWidgetItem;
    item->setData(0, IdRole, row.id);
    item->setText(ColumnOf(Name), row.name);
    item->setText(ColumnOf(Records), QString::number(row.recordCount));
    item->setText(ColumnOf(Progress), row.progress);
    item->setText(ColumnOf(Elapsed), row.elapsed);
    item->setText(ColumnOf(Description), row.description);
    item->setText(ColumnOf(NextRun), row.nextRun);
    for (int i = 0; i < int(Columns.size()); ++i) {
        item->setTextAlignment(i, Columns[i].alignment | Qt::AlignVCenter);
    }
    addTopLevelItem(item);
    SetStatus(item, row.status);
    m_rowsById[row.id].append(item);
}

QString TaskListView::TaskId(const QTreeWidgetItem* row) {
    return row->data(0, IdRole).toString();
}

int TaskListView::Status(const QTreeWidgetItem* row) {
    return row->data(0, StatusRole).toInt();
}

QString TaskListView::SubItemText(const QTreeWidgetItem* row, SubItem subItem) {
    return row->text(ColumnOf(subItem));
}

// An unknown id gives an empty list.
QList<QTreeWidgetItem*> TaskListView::RowsOf(const QString& taskId) const {
    return m_rowsById.value(taskId);
}

// The status is stored in every case. The icon changes only when the row is not held elsewhere;
// the greyed running icon stays until SetElsewhere restores the icon from the stored status.
void TaskListView::SetStatus(QTreeWidgetItem* row, int status) {
    row->setData(0, StatusRole, status);
    if (Elsewhere(row) == 0) {
        row->setIcon(0, StateIcon(status));
    }
}

// 0 means not held elsewhere; a row never marked reads as 0.
long TaskListView::Elsewhere(const QTreeWidgetItem* row) {
    return row->data(0, ElsewhereRole).toLongLong();
}

// A repeated holder changes nothing. The own elapsed text is saved only on the change from 0, so a
// switch between two holders cannot overwrite it with the elsewhere text. Returning to 0 restores
// the icon, the text and the end-reason tooltips. The default brush clears the grey.
void TaskListView::SetElsewhere(QTreeWidgetItem* row, long holder, const QString& tip) {
    const long before = Elsewhere(row);
    if (before == holder) {
        return;
    }
    row->setData(0, ElsewhereRole, static_cast<qlonglong>(holder));
    const int elapsed = ColumnOf(Elapsed);
    if (holder != 0) {
        if (before == 0) {
            row->setData(0, ElapsedRole, row->text(elapsed));
        }
        row->setIcon(0,
                     QIcon(StateIcon(TaskStatus::Running).pixmap(StateIconSize, QIcon::Disabled)));
        row->setText(elapsed, QString::fromUtf8(ElsewhereText));
    } else {
        row->setIcon(0, StateIcon(Status(row)));
        row->setText(elapsed, row->data(0, ElapsedRole).toString());
    }
    for (int i = 0; i < int(Columns.size()); ++i) {
        row->setToolTip(i, holder != 0 ? tip : EndReason(row));
        row->setForeground(i, holder != 0 ? palette().brush(QPalette::Disabled, QPalette::Text)
                                          : QBrush());
    }
}

// The reason is always stored. While the row is held elsewhere its tooltips keep the holder's tip,
// and SetElsewhere puts the reason back once the hold ends.
void TaskListView::SetEndReason(QTreeWidgetItem* row, const QString& reason) {
    row->setData(0, EndReasonRole, reason);
    if (Elsewhere(row) == 0) {
        for (int i = 0; i < int(Columns.size()); ++i) {
            row->setToolTip(i, reason);
        }
    }
}

QString TaskListView::EndReason(const QTreeWidgetItem* row) {
    return row->data(0, EndReasonRole).toString();
}

void TaskListView::SetSubItem(QTreeWidgetItem* row, SubItem subItem, const QString& text) {
    row->setText(ColumnOf(subItem), text);
}

// Scans the top-level items, so the rows come in list order.
QList<QTreeWidgetItem*> TaskListView::SelectedRows() const {
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected()) {
            rows.append(topLevelItem(i));
        }
    }
    return rows;
}

// Returns the topmost selected row, not the current item; nullptr when none is selected.
QTreeWidgetItem* TaskListView::FirstSelected() const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected()) {
            return topLevelItem(i);
        }
    }
    return nullptr;
}

QString TaskListView::NextElapsed(const QString& elapsed) {
    return QString::fromStdString(tarvik::NextElapsed(elapsed.toStdString()));
}

// The base handler moves the selection first. The signal fires on every Up or Down release, even
// when the selection did not change.
void TaskListView::keyReleaseEvent(QKeyEvent* event) {
    QTreeWidget::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        emit SelectionTouched();
    }
}

// Every mouse release emits, including one on empty space.
void TaskListView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    emit SelectionTouched();
}

} // namespace tarvik
