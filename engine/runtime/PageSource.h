// Where a task's workers take their pages from: the page list in memory (a result file), or
// the claims on a server's page list shared with other processes.
#pragma once

#include "UrlList.h"

#include <optional>
#include <string>

namespace tarvik {

class PageSource {
public:
    virtual ~PageSource() = default;

    // Under the task lock: the next page for the worker, or nothing when none is left.
    virtual std::optional<TakenPage> Next(const std::string& worker) = 0;
    // Whether the end of a page is stored even when its last batch holds no record.
    virtual bool MarksDone() const = 0;
    // Under the task lock, inside the transaction of a batch of the page at url: whether the
    // worker still holds the page (done: and it ends there). False: the batch is rolled back.
    virtual bool Keep(const std::string& worker, const std::string& url, bool done) = 0;
    // On the owning thread while no worker stores: gives the pages of this process back.
    virtual void Release() = 0;
};

} // namespace tarvik
