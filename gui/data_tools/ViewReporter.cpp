// The list fills the window below its menu, with a status bar underneath. The window holds no
// connection: the database is open only while the list is read.
#include "ViewReporter.h"

#include "AppSettings.h"
#include "CodePage.h"
#include "ConnectionText.h"
#include "DataToolsUi.h"
#include "DbConnection.h"
#include "Expdb.h"
#include "RecordCsvWriter.h"
#include "Viewer.h"
#include "WindowLook.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tarvik {
namespace {

constexpr int ListFontPixels = 12;
constexpr int HiddenColumnWidth = 1;
constexpr int IdColumnWidth = 50;
constexpr int IdColumnMaxWidth = 65;
constexpr int FieldColumnWidth = 150;
constexpr int FieldColumnMaxWidth = 500;
constexpr int BarPanelWidth = 50;
const char* const CsvFilter = "CSV文件（*.CSV）|*.csv";

// A value as the list shows it: at most MaxShownBytes bytes of GBK, then "..."; a cut through a
// two-byte character shows the broken character.
QString ShownValue(const std::string& utf8) {
    std::string gbk = Utf8ToGbk(utf8);
    if (gbk.size() > static_cast<std::size_t>(TviewReporterFrm::MaxShownBytes)) {
        gbk.resize(TviewReporterFrm::MaxShownBytes);
        gbk += "...";
    }
    return QString::fromStdString(GbkToUtf8(gbk));
}

} // namespace

TviewReporterFrm::TviewReporterFrm(TExpdbFrm& expdb, QWidget* parent)
    : QDialog(parent), m_expdb(expdb) {
    setObjectName(QStringLiteral("TviewReporterFrm"));
    resize(720, 480);
    m_viewer = new TViewerFrm(this);

    m_view1 = new QAction(QStringLiteral("详细内容(&V)..."), this);
    m_view1->setObjectName(QStringLiteral("View1"));
    m_export1 = new QAction(QStringLiteral("导出数据(&E)..."), this);
    m_export1->setObjectName(QStringLiteral("Export1"));
    m_exportCsv = new QAction(QStringLiteral("导出CSV文件(&C)..."), this);
    m_exportCsv->setObjectName(QStringLiteral("ExportCsv1"));
    m_close1 = new QAction(QStringLiteral("关闭窗口(&X)"), this);
    m_close1->setObjectName(QStringLiteral("Close1"));
    connect(m_view1, &QAction::triggered, this, &TviewReporterFrm::View1Execute);
    connect(m_export1, &QAction::triggered, this, &TviewReporterFrm::Export1Execute);
    connect(m_exportCsv, &QAction::triggered, this, &TviewReporterFrm::ExportCsvExecute);
    connect(m_close1, &QAction::triggered, this, &QDialog::accept);

    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu1"));
    menuBar->addMenu(MakeMenu(QStringLiteral("操作(&O)")));
    QMenu* popup = MakeMenu(QString());
    popup->setObjectName(QStringLiteral("PopupMenu1"));

    m_rList = new QTableWidget(this);
    m_rList->setObjectName(QStringLiteral("rList"));
    m_rList->setFont(WindowLook::SongFont(ListFontPixels));
    m_rList->setShowGrid(true);
    m_rList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_rList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rList->setWordWrap(false);
    m_rList->verticalHeader()->hide();
    m_rList->horizontalHeader()->setSectionsClickable(false);
    m_rList->horizontalHeader()->setHighlightSections(false);
    m_rList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        m_rList, &QTableWidget::customContextMenuRequested, this,
        [this, popup](const QPoint& pos) { popup->popup(m_rList->viewport()->mapToGlobal(pos)); });
    connect(m_rList, &QTableWidget::cellDoubleClicked, this, &TviewReporterFrm::View1Execute);

    auto* bar1 = new QStatusBar(this);
    bar1->setObjectName(QStringLiteral("Bar1"));
    bar1->setSizeGripEnabled(false);
    m_barPanel = new QLabel(bar1);
    m_barPanel->setObjectName(QStringLiteral("Panel1"));
    m_barPanel->setMinimumWidth(BarPanelWidth);
    bar1->addWidget(m_barPanel, 1);

    m_csvDialog =
        DataToolsUi::MakeFileDialog(this, QStringLiteral("CsvDialog"), QFileDialog::AcceptSave,
                                    QStringLiteral("csv"), QString::fromUtf8(CsvFilter));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_rList, 1);
    layout->addWidget(bar1);
}

QMenu* TviewReporterFrm::MakeMenu(const QString& title) {
    auto* menu = new QMenu(title, this);
    menu->addAction(m_view1);
    menu->setDefaultAction(m_view1);
    menu->addAction(m_export1);
    menu->addAction(m_exportCsv);
    menu->addSeparator();
    menu->addAction(m_close1);
    return menu;
}

void TviewReporterFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    RunAndReload([] {});
}

template <typename Command> void TviewReporterFrm::RunAndReload(Command command) {
    try {
        command();
    } catch (const std::exception& error) {
        DataToolsUi::ShowError(this, error);
    }
    try {
        FormActivate();
    } catch (const std::exception& error) {
        DataToolsUi::ShowError(this, error);
    }
}

void TviewReporterFrm::FormActivate() {
    // Emptied first, so that a file that cannot be read leaves no rows of another task behind.
    m_rList->clear();
    m_rList->setRowCount(0);
    m_rList->setColumnCount(0);
    m_barPanel->clear();

    const auto conn = DbConnection::Create(
        ConnectionText::Make(m_dbPath.toStdString(), AppSettings::Global().AppPath()));
    const auto adoq1 = conn->OpenQuery("Select * From data");

    const int fields = adoq1->FieldCount();
    m_rList->setColumnCount(fields + 1);
    QStringList captions{QString()};
    for (int i = 0; i < fields; ++i) {
        captions << QString::fromStdString(adoq1->FieldName(i));
    }
    m_rList->setHorizontalHeaderLabels(captions);
    m_rList->horizontalHeader()->setMinimumSectionSize(HiddenColumnWidth);
    m_rList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_rList->setColumnWidth(0, HiddenColumnWidth);

    m_rList->setRowCount(adoq1->RecordCount());
    for (int row = 0; !adoq1->Eof(); adoq1->Next(), ++row) {
        m_rList->setItem(row, 0, new QTableWidgetItem());
        for (int i = 0; i < fields; ++i) {
            auto* item = new QTableWidgetItem(ShownValue(adoq1->Field(i).AsText()));
            if (i == 0) {
                item->setTextAlignment(Qt::AlignCenter);
            }
            m_rList->setItem(row, i + 1, item);
        }
    }
    // Columns take their contents' width within each column's bounds.
    for (int i = 0; i < fields; ++i) {
        const bool isId = i == 0;
        m_rList->resizeColumnToContents(i + 1);
        const int width = m_rList->columnWidth(i + 1);
        m_rList->setColumnWidth(i + 1, std::clamp(width, isId ? IdColumnWidth : FieldColumnWidth,
                                                  isId ? IdColumnMaxWidth : FieldColumnMaxWidth));
    }
    m_barPanel->setText(QStringLiteral("共 ") + QString::number(adoq1->RecordCount()) +
                        QStringLiteral(" 条记录。"));
}

void TviewReporterFrm::View1Execute() {
    const QList<QTableWidgetSelectionRange> ranges = m_rList->selectedRanges();
    if (ranges.isEmpty()) {
        return;
    }
    int first = ranges.constFirst().topRow();
    for (const QTableWidgetSelectionRange& range : ranges) {
        first = std::min(first, range.topRow());
    }
    const QTableWidgetItem* id = m_rList->item(first, 1);
    m_viewer->SetDbPath(m_dbPath);
    m_viewer->SetRecordId(id != nullptr ? id->text() : QString());
    RunAndReload([this] { m_viewer->exec(); });
}

void TviewReporterFrm::Export1Execute() {
    m_expdb.SetPresetSourceDb(m_dbPath);
    RunAndReload([this] { m_expdb.exec(); });
}

void TviewReporterFrm::ExportCsvExecute() {
    const QString file = DataToolsUi::RunFileDialog(m_csvDialog);
    if (file.isEmpty()) {
        return;
    }
    RunAndReload([this, &file] {
        RecordCsvWriter::ExportResultFile(m_dbPath.toStdString(), AppSettings::Global().AppPath(),
                                          file.toStdString());
    });
}

} // namespace tarvik
