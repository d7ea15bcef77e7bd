// What a gather task shares with its seeding thread and its workers: the run-time record, the
// channel, the lock, the page list and the result database.
#pragma once

#include "FailedPages.h"
#include "KeptPages.h"
#include "KnownRecords.h"
#include "ListPageSource.h"
#include "ProgressChannel.h"
#include "ResultDatabase.h"
#include "TTaskInfo.h"
#include "TaskFault.h"
#include "UrlList.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvik {

struct TaskShared {
    // databaseUrl: the server whose tables hold the task, "" for its result file.
    TaskShared(TTaskInfo& info, ProgressChannel& channel, const std::string& appPath,
               const std::string& databaseUrl)
        : Info(info), Channel(channel), Db(appPath, info.Id, databaseUrl),
          OnServer(!databaseUrl.empty()), Pages(std::make_unique<ListPageSource>(Urls, Db)),
          Kept((std::filesystem::path(appPath) / "data").string()) {}

    TTaskInfo& Info;
    ProgressChannel& Channel;
    // Held while the result database, the ledger or the counters are touched (storing and
    // counting a record, seeding a page, the checkpoint); never while fetching, extracting or
    // waiting for a posted line. The page list locks itself.
    std::mutex Lock;
    UrlList Urls;
    ResultDatabase Db;
    // The task's tables are on a server, shared with the other processes that gather it.
    const bool OnServer;
    // Where the workers take their pages: the page list, or the server's claims. Replaced by
    // the owning thread while every worker is held at its gate or gone; a worker takes its page
    // without Lock.
    std::unique_ptr<PageSource> Pages;
    // In a run that retries failed pages, the ledger rows the page list offers, by row id.
    // Guarded by the lock.
    std::map<std::int64_t, FailedPage> Ledger;
    // The result database's ledger may hold rows: a page of the list fetched later leaves it.
    std::atomic<bool> HasFailures{false};
    // Workers past their gate that are neither held nor ended: the last one to stop gathering
    // folds the database's log back, as whatever the others did before is committed by then.
    std::atomic<int> WorkersGathering{0};
    // An update run stores only records it does not know. Set by the owning thread while no
    // worker runs; the tallies are raised under Lock.
    bool Update = false;
    KnownRecords Known;
    std::atomic<std::int64_t> NewRecords{0};
    std::atomic<std::int64_t> SkippedRecords{0};
    // The texts the seeding counted on, each given to the worker that takes its page instead of
    // a fetch of its own. Only this process's seeding fills it, so on a server a process reuses
    // the texts it counted itself and fetches the pages counted by another.
    KeptPages Kept;
    // Pages of the page list the workers took since it was read or seeded: cut from the text the
    // seeding kept, or fetched.
    std::atomic<std::int64_t> PagesServed{0};
    std::atomic<std::int64_t> PagesFetched{0};
    // Why a run found nothing: the pages visited to their end without a record, and per
    // top-level rule that is not a fixed value (in list order) whether its begin marker (or
    // selector) was found on one of them. Guarded by MarkersMutex; emptied by each preparation.
    std::mutex MarkersMutex;
    std::vector<bool> MarkersSeen;
    std::int64_t PagesWithoutRecords = 0;
    // The run's first storage fault: once noted, no worker takes a further page nor commits its
    // batch, and the task pauses when the last one has ended.
    TaskFault Fault;
};

} // namespace tarvik
