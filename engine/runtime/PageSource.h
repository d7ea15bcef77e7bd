// Where a task's workers take their pages from and store what they cut: the page list in memory
// and the task's result file, or the claims on a server's page list shared with other processes.
#pragma once

#include "DbTransaction.h"
#include "ResultDatabase.h"
#include "UrlList.h"

#include <optional>
#include <string>

namespace tarvik {

class PageSource {
public:
    virtual ~PageSource() = default;

    // Whether the task's workers share one store (and the page list): then each worker's
    // transactions in it run under the task lock only.
    virtual bool SharedStore() const = 0;
    // The result database the worker stores its batches in.
    virtual ResultDatabase& Store(const std::string& worker) = 0;
    // The next page for the worker, or nothing when none is left. Called without the task
    // lock, by every worker at once.
    virtual std::optional<TakenPage> Next(const std::string& worker) = 0;
    // Whether the end of a page is stored even when its last batch holds no record.
    virtual bool MarksDone() const = 0;
    // Ends the transaction of a batch of the page at url in the worker's store: commits it while
    // the worker still holds the page (done: and it ends there) and says true; rolls it back
    // and says false when the page went to another worker.
    virtual bool Commit(const std::string& worker, const std::string& url, bool done,
                        DbTransaction& transaction) = 0;
    // On the owning thread while no worker stores: gives the pages of this process back.
    virtual void Release() = 0;
};

} // namespace tarvik
