// The information pages of the main window: one page per key (the task, then each worker) in the
// page stack TiShow, each with a list of log rows shown through a model, and one tab per page in
// TiSelect.
#pragma once

#include "TaskPages.h"

#include <QTimer>

#include <string>
#include <vector>

class QStackedWidget;
class QTabBar;
class QTreeView;

namespace tarvik {

class LogPageModel;

class TDynaPage final : public TaskPages {
public:
    TDynaPage(QStackedWidget* book, QTabBar* tabs);
    ~TDynaPage() override = default;
    TDynaPage(const TDynaPage&) = delete;
    TDynaPage& operator=(const TDynaPage&) = delete;

    void ClearPages() override;
    void AddPage(const std::string& key, const std::string& caption) override;
    void DeletePage(int index) override;
    int PageCount() const override { return int(m_pages.size()); }
    int PageIndex(const std::string& key) const override;
    void AddRow(int page, const LogEntry& entry) override;
    void ClearRows(int page) override;
    void SetLastMessage(int page, const std::string& message) override;
    void RefreshTabs() override;

    // The list view of a page, for the windows that show it.
    QTreeView* View(int page) const { return m_pages[page].view; }

private:
    struct Page {
        std::string key;
        QTreeView* view = nullptr;
        LogPageModel* rows = nullptr; // owned by the view
    };

    // Tells every view of the rows that wait, one insertion per page.
    void FlushRows();

    QStackedWidget* m_book;
    QTabBar* m_tabs;
    std::vector<Page> m_pages;
    // A worker's page gets a row per record, and a view pays for each insertion: rows wait in
    // their models until the window thread turns to its timers (or the tabs are refreshed),
    // then go in together.
    QTimer m_flush;
};

} // namespace tarvik
