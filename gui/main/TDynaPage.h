// The information pages of the main window: one page per key (the task, then each worker) in the
// page stack TiShow, each with a list of log rows, and one tab per page in TiSelect.
#pragma once

#include "TaskPages.h"

#include <string>
#include <utility>
#include <vector>

class QStackedWidget;
class QTabBar;
class QTreeWidget;

namespace tarvik {

class TDynaPage final : public TaskPages {
public:
    TDynaPage(QStackedWidget* book, QTabBar* tabs);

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
    QStackedWidget* m_book;
    QTabBar* m_tabs;
    std::vector<std::pair<std::string, QTreeWidget*>> m_views;
};

} // namespace tarvik
