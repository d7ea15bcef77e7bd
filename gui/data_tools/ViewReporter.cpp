// The list fills the window below its menu and search box, with a status bar underneath. While
// the window shows, the model keeps the database open and reads only the rows in view.
#include "ViewReporter.h"

#include "AppSettings.h"
#include "ConnectionText.h"
#include "DataToolsUi.h"
#include "Expdb.h"
#include "FileFolders.h"
#include "RecordTableModel.h"
#include "ResultRecords.h"
#include "Viewer.h"
#include "WindowLook.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tarvik {
namespace {

constexpr int ListFontPixels = 12;
// Width of the hidden column 0; also the header's minimum, so that column can shrink to it.
constexpr int HiddenColumnWidth = 1;
// Bounds that SizeColumns clamps the ID column's width to; the field bounds below do the same for
// every other column.
constexpr int IdColumnWidth = 50;
constexpr int IdColumnMaxWidth = 65;
constexpr int FieldColumnWidth = 150;
constexpr int FieldColumnMaxWidth = 500;
// Steps of the progress bar, whatever the number of records.
constexpr int ProgressSteps = 1000;
// Notes of cut cells shown after an export; the rest are counted.
constexpr qsizetype ShownNotes = 10;

// An export command of the menus: its action, file dialog and format.
struct ExportEntry {
    // The action's object name; dialog is the kept file dialog's object name.
    const char* action;
    const char* text;
    const char* dialog;
    const char* suffix;
    // In the "描述|patterns" form that KeptFileDialog splits at the bar.
    const char* filter;
    ExportFormat format;
};
// Each entry gives one menu action and one kept save dialog, all starting in the Exports folder.
constexpr ExportEntry ExportEntries[] = {
    {"ExportCsv1", "导出CSV文件(&C)...", "CsvDialog", "csv", "CSV文件（*.CSV）|*.csv",
     ExportFormat::Csv},
    {"ExportXlsx1", "导出Excel文件(&X)...", "XlsxDialog", "xlsx", "Excel文件（*.XLSX）|*.xlsx",
     ExportFormat::Xlsx},
    {"ExportJson1", "导出JSON Lines文件(&J)...", "JsonDialog", "jsonl",
     "JSON Lines文件（*.JSONL）|*.jsonl", ExportFormat::JsonLines},
};

} // namespace

TviewReporterFrm::TviewReporterFrm(TExpdbFrm& expdb, QWidget* parent)
    : QDialog(parent), m_expdb(expdb) {
    setObjectName(QStringLiteral("TviewReporterFrm"));
    resize(720, 480);
    // The viewer and the model are made once and reused for every task the window shows.
    m_viewer = new TViewerFrm(this);
    m_model = new RecordTableModel(this);

    // MakeAction also appends to m_menuActions, so the order actions are made in is their order in
    // both menus; all must exist before MakeMenu runs.
    m_view1 = MakeAction("View1", QStringLiteral("详细内容(&V)..."));
    connect(m_view1, &QAction::triggered, this, &TviewReporterFrm::View1Execute);
    for (const ExportEntry& entry : ExportEntries) {
        // Each dialog lives on the heap, so the raw pointer the lambda keeps stays valid when the
        // vector grows.
        KeptFileDialog* dialog = m_exportDialogs
                                     .emplace_back(std::make_unique<KeptFileDialog>(
                                         this, QString::fromLatin1(entry.dialog),
                                         QFileDialog::AcceptSave, QString::fromLatin1(entry.suffix),
                                         QString::fromUtf8(entry.filter), FileFolders::Exports))
                                     .get();
        connect(MakeAction(entry.action, QString::fromUtf8(entry.text)), &QAction::triggered, this,
                [this, dialog, format = entry.format] { ExportExecute(format, *dialog); });
    }
    QAction* copy1 = MakeAction("Copy1", QStringLiteral("复制选定记录(&Y)"));
    copy1->setShortcut(QKeySequence::Copy);
    // The shortcut belongs to the list (added below), so Ctrl+C copies records only while focus is
    // in the list or its children.
    copy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy1, &QAction::triggered, this, &TviewReporterFrm::Copy1Execute);
    // A null entry becomes a separator in MakeMenu.
    m_menuActions << nullptr;
    // The merge tool writes into another database: apart from the exports, so that it is not
    // taken for one.
    connect(MakeAction("Export1", QStringLiteral("合并到其他数据库(&M)...")), &QAction::triggered,
            this, &TviewReporterFrm::Export1Execute);
    m_menuActions << nullptr;
    connect(MakeAction("Close1", QStringLiteral("关闭窗口(&X)")), &QAction::triggered, this,
            &QDialog::accept);

    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu1"));
    // MakeMenu runs twice, for the menu bar and the context menu, each listing the same actions.
    menuBar->addMenu(MakeMenu(QStringLiteral("操作(&O)")));
    QMenu* popup = MakeMenu(QString());
    popup->setObjectName(QStringLiteral("PopupMenu1"));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("Search1"));
    m_search->setPlaceholderText(QStringLiteral("搜索：显示任一列含有这段文字的记录"));
    m_search->setClearButtonEnabled(true);
    m_searchDelay = new QTimer(this);
    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(SearchDelayMs);
    // Each keystroke restarts the single-shot timer, so the filter applies once typing pauses for
    // SearchDelayMs; Enter applies it at once.
    connect(m_search, &QLineEdit::textChanged, m_searchDelay, qOverload<>(&QTimer::start));
    connect(m_searchDelay, &QTimer::timeout, this, &TviewReporterFrm::Search);
    connect(m_search, &QLineEdit::returnPressed, this, &TviewReporterFrm::Search);

    m_rList = new QTableView(this);
    m_rList->setObjectName(QStringLiteral("rList"));
    m_rList->setModel(m_model);
    m_rList->addAction(copy1);
    m_rList->setFont(WindowLook::SongFont(ListFontPixels));
    m_rList->setShowGrid(true);
    m_rList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_rList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rList->setWordWrap(false);
    m_rList->verticalHeader()->hide();
    // Row height is the list font's height plus 6 pixels.
    m_rList->verticalHeader()->setDefaultSectionSize(m_rList->fontMetrics().height() + 6);
    QHeaderView* header = m_rList->horizontalHeader();
    header->setHighlightSections(false);
    header->setMinimumSectionSize(HiddenColumnWidth);
    // Sized from the rows in view only: rows out of view are not read.
    header->setResizeContentsPrecision(0);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Column 1 ascending matches the model's default order, ID order.
    header->setSortIndicator(1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                // A sort goes through ChangeView for the wait cursor, error display, column sizing
                // and count.
                ChangeView([this, column, order] { m_model->sort(column, order); });
            });
    m_rList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        m_rList, &QTableView::customContextMenuRequested, this,
        [this, popup](const QPoint& pos) { popup->popup(m_rList->viewport()->mapToGlobal(pos)); });
    // Double-clicking a row opens the viewer as the View1 command does.
    connect(m_rList, &QTableView::doubleClicked, this, &TviewReporterFrm::View1Execute);

    auto* bar1 = new QStatusBar(this);
    bar1->setObjectName(QStringLiteral("Bar1"));
    bar1->setSizeGripEnabled(false);
    m_barPanel = new QLabel(bar1);
    m_barPanel->setObjectName(QStringLiteral("Panel1"));
    // Stretch 1 lets the label fill the status bar.
    bar1->addWidget(m_barPanel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_search);
    layout->addWidget(m_rList, 1);
    layout->addWidget(bar1);
}

QAction* TviewReporterFrm::MakeAction(const char* objectName, const QString& text) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(objectName));
    m_menuActions << action;
    return action;
}

QMenu* TviewReporterFrm::MakeMenu(const QString& title) {
    auto* menu = new QMenu(title, this);
    for (QAction* action : m_menuActions) {
        if (action == nullptr) {
            // Null entries in m_menuActions are separators.
            menu->addSeparator();
        } else {
            menu->addAction(action);
        }
    }
    // View1, the double-click action, is each menu's default.
    menu->setDefaultAction(m_view1);
    return menu;
}

void TviewReporterFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing starts with every record in ID order: the window is reused for every task.
    {
        // Both are blocked, so clearing the search and resetting the indicator start no Search or
        // sort; the model's view is reset directly instead.
        const QSignalBlocker searchQuiet(m_search);
        const QSignalBlocker headerQuiet(m_rList->horizontalHeader());
        m_search->clear();
        m_rList->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    }
    m_model->ResetView();
    // No command of its own: only the reload.
    RunAndReload([] {});
}

void TviewReporterFrm::hideEvent(QHideEvent* event) {
    // The database is let go while the window is hidden.
    m_model->Close();
    QDialog::hideEvent(event);
}

template <typename Command> void TviewReporterFrm::RunAndReload(Command command) {
    // A command's error is shown, yet the list is reopened either way; a failed reload also clears
    // the count in the status bar.
    try {
        command();
    } catch (const std::exception& error) {
        DataToolsUi::ShowError(this, error);
    }
    try {
        FormActivate();
    } catch (const std::exception& error) {
        m_barPanel->clear();
        DataToolsUi::ShowError(this, error);
    }
}

void TviewReporterFrm::FormActivate() {
    // Emptied first, so that a file that cannot be read leaves no rows of another task behind.
    m_barPanel->clear();
    // Open may throw, and then neither the columns nor the count are updated.
    m_model->Open(m_dbPath, AppSettings::Global().AppPath());
    SizeColumns();
    ShowCount();
}

void TviewReporterFrm::SizeColumns() {
    // Column 0 stays one pixel wide and cannot be resized by the user.
    m_rList->setColumnWidth(0, HiddenColumnWidth);
    m_rList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    // Columns take their contents' width within each column's bounds.
    for (int column = 1; column < m_model->columnCount(); ++column) {
        const bool isId = column == 1;
        m_rList->resizeColumnToContents(column);
        // A 30-pixel ID column widens to 50; an 800-pixel field column narrows to 500.
        m_rList->setColumnWidth(column, std::clamp(m_rList->columnWidth(column),
                                                   isId ? IdColumnWidth : FieldColumnWidth,
                                                   isId ? IdColumnMaxWidth : FieldColumnMaxWidth));
    }
}

void TviewReporterFrm::ShowCount() {
    QString text =
        QStringLiteral("共 ") + QString::number(m_model->ShownCount()) + QStringLiteral(" 条记录");
    // The total shows only while a filter is set, as in "共 12 条记录（筛选自 340 条）。".
    if (!m_model->View().filter.empty()) {
        text += QStringLiteral("（筛选自 ") + QString::number(m_model->TotalCount()) +
                QStringLiteral(" 条）");
    }
    m_barPanel->setText(text + QStringLiteral("。"));
}

void TviewReporterFrm::Search() {
    // Stopped so that a delayed run still pending does not follow this one.
    m_searchDelay->stop();
    ChangeView([this] { m_model->SetFilter(m_search->text()); });
}

template <typename Change> void TviewReporterFrm::ChangeView(Change change) {
    // The wait cursor covers the model's recount and ID reading and is restored on both paths,
    // before any message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        change();
    } catch (const std::exception& error) {
        QApplication::restoreOverrideCursor();
        DataToolsUi::ShowError(this, error);
        return;
    }
    QApplication::restoreOverrideCursor();
    SizeColumns(); // a new view resets the list's columns
    ShowCount();
}

void TviewReporterFrm::View1Execute() {
    const QModelIndexList rows = m_rList->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return;
    }
    // The lowest selected row is opened, whatever order the rows were selected in.
    const int first = std::min_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
                          return a.row() < b.row();
                      })->row();
    // The viewer gets the file and the list's filter and sort along with the record's ID; an ID of
    // -1 comes from a row the model cannot resolve.
    m_viewer->SetDbPath(m_dbPath);
    m_viewer->SetView(m_model->View());
    m_viewer->SetRecordId(QString::number(m_model->RecordId(first)));
    RunAndReload([this] { m_viewer->exec(); });
}

void TviewReporterFrm::Export1Execute() {
    if (ConnectionText::IsServer(m_dbPath.toStdString())) {
        // The merge tool works on database files; the export commands take any records.
        QMessageBox::information(
            this, windowTitle(),
            QStringLiteral("这些记录在数据库服务器上，合并数据库工具只处理本机的"
                           "数据库文件。可以用“导出CSV文件”、“导出Excel文件”"
                           "或“导出JSON Lines文件”保存这些记录。"));
        return;
    }
    // The merge tool starts with this file as its source and the task's name preset.
    m_expdb.SetPresetSourceDb(m_dbPath);
    m_expdb.SetPresetName(windowTitle());
    RunAndReload([this] { m_expdb.exec(); });
}

void TviewReporterFrm::Copy1Execute() {
    QList<int> rows;
    // selectedRows gives one index per fully selected row.
    for (const QModelIndex& index : m_rList->selectionModel()->selectedRows()) {
        rows << index.row();
    }
    if (rows.isEmpty()) {
        return;
    }
    try {
        // RowsAsTsv reads the records again, so an error of the store is shown rather than thrown.
        QApplication::clipboard()->setText(m_model->RowsAsTsv(rows));
    } catch (const std::exception& error) {
        DataToolsUi::ShowError(this, error);
    }
}

void TviewReporterFrm::ExportExecute(ExportFormat format, KeptFileDialog& dialog) {
    // The list's caption is the task's name.
    const QString file = dialog.Run(windowTitle());
    if (file.isEmpty()) {
        return;
    }
    QStringList notes;
    // Filled by the export through references; if it throws they stay false, zero and empty.
    bool finished = false;
    std::int64_t written = 0;
    RunAndReload([this, format, &file, &notes, &finished, &written] {
        QProgressDialog progress(QStringLiteral("正在导出记录……"), QStringLiteral("取消"), 0,
                                 ProgressSteps, this);
        progress.setObjectName(QStringLiteral("ExportProgress"));
        progress.setWindowTitle(windowTitle());
        // Window modality blocks only this window and its parents while the export runs.
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        // With auto reset and close off, reaching the maximum neither hides the dialog nor resets
        // it.
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        // An export of its own, so that the list's reading is not disturbed.
        ResultRecords records(m_dbPath.toStdString(), AppSettings::Global().AppPath());
        finished = RecordExport::ToFile(
            records, format, file.toStdString(),
            [&progress, &written](std::int64_t done, std::int64_t total) {
                written = done;
                // The product is 64-bit, so large counts cannot overflow before the division: 5 of
                // 20 records gives 5 * 1000 / 20 = 250 steps.
                progress.setValue(total > 0 ? static_cast<int>(done * ProgressSteps / total) : 0);
                // Processing events lets Cancel be clicked; returning false asks the export to
                // stop.
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            },
            [&notes](const std::string& note) { notes << QString::fromStdString(note); });
    });
    if (!finished) {
        return; // cancelled (nothing stays under the file's name) or failed, which was said
    }
    // Where the records went and how many, then what had to be cut to fit the format.
    QStringList shown = {QStringLiteral("已导出 %1 条记录到：\n%2")
                             .arg(QLocale(QLocale::Chinese, QLocale::China).toString(written),
                                  QDir::toNativeSeparators(file))};
    if (!notes.isEmpty()) {
        shown << QString();
        // At most ten notes are listed; with 25 notes the first ten are followed by a line giving
        // the total of 25.
        shown << notes.mid(0, ShownNotes);
        if (notes.size() > ShownNotes) {
            shown << QStringLiteral("……共 ") + QString::number(notes.size()) +
                         QStringLiteral(" 个单元格被截断。");
        }
    }
    QMessageBox::information(this, windowTitle(), shown.join(QLatin1Char('\n')));
}

} // namespace tarvik
