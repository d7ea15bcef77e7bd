// Builds and keeps the pages the task team asks for. A row is added or changed in constant time,
// so a log line costs the window one row, never a rebuild.
#include "TDynaPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>

namespace tarvik {

namespace {

constexpr int PictureColumnWidth = 16;
constexpr int TimeColumnWidth = 128;
constexpr int MessageColumnWidth = 580;
const QColor LogColour(255, 128, 64);

QTreeWidget* MakeView(QWidget* page) {
    auto* view = new QTreeWidget(page);
    view->setObjectName(QStringLiteral("LogView"));
    view->setFrameShape(QFrame::NoFrame);
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setColumnCount(3);
    view->setColumnWidth(0, PictureColumnWidth);
    view->setColumnWidth(1, TimeColumnWidth);
    view->setColumnWidth(2, MessageColumnWidth);
    view->header()->setStretchLastSection(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette colours = view->palette();
    colours.setColor(QPalette::Text, LogColour);
    // The selection is hidden when the list loses focus.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, LogColour);
    view->setPalette(colours);
    return view;
}

} // namespace

TDynaPage::TDynaPage(QStackedWidget* book, QTabBar* tabs) : m_book(book), m_tabs(tabs) {
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("Default"));
    m_book->addWidget(empty);
    QObject::connect(m_tabs, &QTabBar::currentChanged, m_book, &QStackedWidget::setCurrentIndex);
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    QObject::connect(&m_flush, &QTimer::timeout, &m_flush, [this] { FlushRows(); });
}

TDynaPage::~TDynaPage() {
    for (const QList<QTreeWidgetItem*>& rows : m_waitingRows) {
        qDeleteAll(rows);
    }
}

void TDynaPage::FlushRows() {
    for (std::size_t i = 0; i < m_waitingRows.size(); ++i) {
        if (!m_waitingRows[i].isEmpty()) {
            m_views[i].second->addTopLevelItems(m_waitingRows[i]);
            m_waitingRows[i].clear();
        }
    }
}

void TDynaPage::ClearPages() {
    while (m_book->count() > 0) {
        QWidget* page = m_book->widget(0);
        m_book->removeWidget(page);
        delete page;
    }
    m_views.clear();
    for (const QList<QTreeWidgetItem*>& rows : m_waitingRows) {
        qDeleteAll(rows);
    }
    m_waitingRows.clear();
}

void TDynaPage::AddPage(const std::string& key, const std::string& caption) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromStdString(caption));
    page->setWindowTitle(QString::fromStdString(caption));
    QTreeWidget* view = MakeView(page);
    view->setGeometry(page->rect());
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    m_book->addWidget(page);
    m_views.emplace_back(key, view);
    m_waitingRows.emplace_back();
    m_book->setCurrentWidget(page);
}

void TDynaPage::DeletePage(int index) {
    if (index < 0 || index >= int(m_views.size())) {
        return;
    }
    QWidget* page = m_book->widget(index);
    m_book->removeWidget(page);
    delete page;
    m_views.erase(m_views.begin() + index);
    qDeleteAll(m_waitingRows[index]);
    m_waitingRows.erase(m_waitingRows.begin() + index);
}

int TDynaPage::PageIndex(const std::string& key) const {
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        if (m_views[i].first == key) {
            return int(i);
        }
    }
    return -1;
}

void TDynaPage::AddRow(int page, const LogEntry& entry) {
    auto* row = new QTreeWidgetItem;
    row->setText(1, QString::fromStdString(entry.first));
    row->setText(2, QString::fromStdString(entry.second));
    m_waitingRows[page].append(row);
    if (!m_flush.isActive()) {
        m_flush.start();
    }
}

void TDynaPage::ClearRows(int page) {
    qDeleteAll(m_waitingRows[page]);
    m_waitingRows[page].clear();
    m_views[page].second->clear();
}

void TDynaPage::SetLastMessage(int page, const std::string& message) {
    if (!m_waitingRows[page].isEmpty()) {
        m_waitingRows[page].back()->setText(2, QString::fromStdString(message));
        return;
    }
    QTreeWidget* view = m_views[page].second;
    if (const int rows = view->topLevelItemCount(); rows > 0) {
        view->topLevelItem(rows - 1)->setText(2, QString::fromStdString(message));
    }
}

void TDynaPage::RefreshTabs() {
    FlushRows();
    const QSignalBlocker quiet(m_tabs);
    while (m_tabs->count() > 0) {
        m_tabs->removeTab(0);
    }
    for (int i = 0; i < m_book->count(); ++i) {
        m_tabs->addTab(m_book->widget(i)->windowTitle());
    }
    if (m_tabs->count() > 0) {
        m_tabs->setCurrentIndex(0);
        m_book->setCurrentIndex(0);
    }
}

} // namespace tarvik
