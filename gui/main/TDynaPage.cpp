// Builds and keeps the pages the task team asks for. A row is added or changed in constant time,
// and only the rows on screen are ever turned into text, so a log line costs the window little.
#include "TDynaPage.h"

#include "LogPageModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeView>

namespace tarvik {

namespace {

constexpr int PictureColumnWidth = 16;
constexpr int TimeColumnWidth = 128;
constexpr int MessageColumnWidth = 580;
const QColor LogColour(255, 128, 64);

QTreeView* MakeView(QWidget* page) {
    auto* view = new QTreeView(page);
    view->setObjectName(QStringLiteral("LogView"));
    view->setFrameShape(QFrame::NoFrame);
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    // Every row is one line high: the view never measures the rows it does not paint.
    view->setUniformRowHeights(true);
    view->setModel(new LogPageModel(view));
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

void TDynaPage::FlushRows() {
    for (const Page& page : m_pages) {
        // A page shown at its end follows the newest row; one the user scrolled up in stays
        // where it is, so that a row being read does not run away.
        const QScrollBar* bar = page.view->verticalScrollBar();
        const bool following = bar->value() >= bar->maximum();
        const int before = page.rows->rowCount();
        page.rows->Announce();
        if (following && page.rows->rowCount() != before) {
            page.view->scrollToBottom();
        }
    }
}

void TDynaPage::ClearPages() {
    while (m_book->count() > 0) {
        QWidget* page = m_book->widget(0);
        m_book->removeWidget(page);
        delete page;
    }
    m_pages.clear();
}

void TDynaPage::AddPage(const std::string& key, const std::string& caption) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromStdString(caption));
    page->setWindowTitle(QString::fromStdString(caption));
    QTreeView* view = MakeView(page);
    view->setGeometry(page->rect());
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    m_book->addWidget(page);
    m_pages.push_back({key, view, static_cast<LogPageModel*>(view->model())});
    m_book->setCurrentWidget(page);
}

void TDynaPage::DeletePage(int index) {
    if (index < 0 || index >= int(m_pages.size())) {
        return;
    }
    QWidget* page = m_book->widget(index);
    m_book->removeWidget(page);
    delete page;
    m_pages.erase(m_pages.begin() + index);
}

int TDynaPage::PageIndex(const std::string& key) const {
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].key == key) {
            return int(i);
        }
    }
    return -1;
}

void TDynaPage::AddRow(int page, const LogEntry& entry) {
    m_pages[page].rows->Append(entry);
    if (!m_flush.isActive()) {
        m_flush.start();
    }
}

void TDynaPage::ClearRows(int page) {
    m_pages[page].rows->Clear();
}

void TDynaPage::SetLastMessage(int page, const std::string& message) {
    m_pages[page].rows->SetLastMessage(message);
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
