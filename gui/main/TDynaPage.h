// The information pages of the main window: one page per key (the task, then each worker) in the
// page stack TiShow, each with a list of log rows, and one tab per page in TiSelect.
#pragma once

#include "TaskPages.h"

#include <QList>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

class QStackedWidget;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvik {

class TDynaPage final : public TaskPages {
public:
    TDynaPage(QStackedWidget* book, QTabBar* tabs);
    ~TDynaPage() override;
    TDynaPage(const TDynaPage&) = delete;
    TDynaPage& operator=(const TDynaPage&) = delete;

    void ClearPages() override;
    void AddPage(const std::string& key, const std::string& caption) override;
    void DeletePage(int index) override;
    int PageCount() const override { return int(m_views.size()); }
    int PageIndex(const std::string& key) const override;
    void AddRow(int page, const LogEntry& entry) override;
    void ClearRows(int page) override;
    void SetLastMessage(int page, const std::string& message) override;
    void RefreshTabs() override;

    // The list view of a page, for the windows that show it.
    QTreeWidget* View(int page) const { return m_views[page].second; }

private:
    // Puts the rows that wait into their views, one insertion per page.
    void FlushRows();

    QStackedWidget* m_book;
    QTabBar* m_tabs;
    std::vector<std::pair<std::string, QTreeWidget*>> m_views;
    // A worker's page gets a row per record, and a view pays for each insertion: rows wait
    // here, per page in the order of m_views, until the window thread turns to its timers
    // (or the tabs are refreshed), then go in together.
    std::vector<QList<QTreeWidgetItem*>> m_waitingRows;
    QTimer m_flush;
};

} // namespace tarvik
