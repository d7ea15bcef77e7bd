// The information pages as the task team sees them: a stack of pages, each keyed by a task or
// worker id and listing one log. The main window implements it with its page stack, tab strip
// and list views; without windows there is none.
#pragma once

#include "LogBook.h"

#include <string>

namespace tarvik {

class TaskPages {
public:
    virtual ~TaskPages() = default;

    virtual void ClearPages() = 0;
    // Appends a page with an empty list and makes it the visible page.
    virtual void AddPage(const std::string& key, const std::string& caption) = 0;
    virtual void DeletePage(int index) = 0;
    virtual int PageCount() const = 0;
    // The index of the page with this key, or -1.
    virtual int PageIndex(const std::string& key) const = 0;

    virtual void AddRow(int page, const LogEntry& entry) = 0;
    virtual void ClearRows(int page) = 0;
    // Sets the message of the page's last row; nothing when it has no rows.
    virtual void SetLastMessage(int page, const std::string& message) = 0;

    // Gives the tab strip the captions of all pages and selects the first tab.
    virtual void RefreshTabs() = 0;
};

} // namespace tarvik
