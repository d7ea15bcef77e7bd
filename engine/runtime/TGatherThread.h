// The worker of a running task: takes the next page nobody has taken, fetches it, cuts its
// records with a rule list of its own, stores and counts them, and reports on the channel.
#pragma once

#include "FetchSettings.h"
#include "HoldGate.h"
#include "LogBook.h"
#include "PageFetcher.h"
#include "ProgressChannel.h"
#include "RecordExtractor.h"
#include "Rule.h"
#include "TaskShared.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvik {

class TGatherThread final {
public:
    // Starts the thread held at its gate; the first release runs Execute. Appends
    // "创建线程 .. 完成！" to the log and posts nothing. Every page goes through fetch.
    TGatherThread(TaskShared& task, RuleList rules, FetchSettings fetch);
    // Ends a thread that is still held (quietly) and waits for it.
    ~TGatherThread();
    TGatherThread(const TGatherThread&) = delete;
    TGatherThread& operator=(const TGatherThread&) = delete;

    // The operating-system thread id in decimal: the worker's key in lines and lists.
    const std::string& ThreadId() const { return m_threadId; }
    HoldGate& Gate() { return m_gate; }
    const LogBook& LogLines() const { return m_log; }
    // Drops the log's entries once no page shows them (the worker has ended).
    void ReleaseLog() { m_log.Clear(); }
    // The thread function has returned; joining costs nothing more.
    bool Finished() const { return m_finished.load(); }

private:
    void ThreadMain();
    void Execute();
    // A hold point inside the work: a worker about to be held first leaves the database
    // settled. False when the worker is to end.
    bool HoldPoint();
    // Folds the result database's log back into its file under the task's lock, so that the
    // task's close on the owning thread finds nothing left to copy. Not after a quit: the
    // task has then closed or replaced the file.
    void SettleDatabase();
    // ledgerRow: the page's ledger row when it is retried, else 0.
    void VisitUrl(const std::string& url, int skip, std::int64_t ledgerRow);
    // A linked page that failed: its record is cut again from its list page and, when the
    // linked pages now come, filled in place (or stored, when it was left out as incomplete).
    void RetryLinkedPage(const FailedPage& failed);
    // The page through the task's fetch settings, ending early when the worker is to stop;
    // a link's query goes in queryCharset, the charset of the page it was found on.
    FetchOutcome Fetch(const std::string& url, std::string_view queryCharset = {});
    // A page of the page list: the text the seeding kept of it when there is one, else fetched.
    FetchOutcome TakeOrFetch(const std::string& url);
    // The charset a page of this record was read in ("" when not known).
    std::string_view PageCharset(std::string_view url) const;
    // Extraction with the worker's rules; a linked page that fails gives an empty page and
    // enters m_failedLinks.
    ExtractContext LinkContext();
    // Cuts the next record; the linked pages that failed meanwhile are in m_failedLinks.
    int NextRecord(ExtractContext& context, const std::string& url, const std::string& page,
                   int pos);
    // The values of the non-page rules followed by the time of collection; complete tells
    // whether every value is filled.
    std::vector<std::string> RecordFields(bool& complete);
    // Enters a page into the ledger (or adds to its tries) and says so in the log; endsPage:
    // the visited page itself failed, so it ends there (in the same transaction).
    void RecordFailure(const FailedPage& page, bool endsPage = false);
    // Writes the log line of a failed page.
    void LogFailure(const std::string& url, const std::string& reason, std::int64_t tries);
    // A record cut and not yet committed.
    struct PendingRecord {
        bool keep = false;      // stored when new; else only counted
        bool reported = true;   // false: a record that started and failed, counted silently
        bool knownLink = false; // it reached a linked page known before
        int recordNo = 0;
        std::vector<std::string> fields; // kept for an update run's duplicate check only
        ResultDatabase::RecordRow row;   // the fields as stored, made before the lock is taken
        std::vector<std::string> links;
        std::vector<FailedPage> failedLinks;
    };
    // A log entry of the batch: the "找到记录" entry of a record (no time: it takes the
    // commit's; the message is the record's first value, without the prefix), or a message the
    // worker wrote after the batch's first record, which waits for the entries before it.
    struct BatchEntry {
        std::string time;
        std::string message;
    };
    // A page whose records are in the batch: the batch's records come from its pages in order.
    struct BatchPage {
        std::string url;
        std::int64_t ledgerRow = 0; // the page's ledger row when it is retried, else 0
        std::size_t records = 0;    // of the batch's records, the next this many are the page's
        bool ended = false;         // the page's last record is in the batch
    };
    // Whether the batch has reached its record bound, or will be BatchTime old by the end of a
    // fetch that takes as long as the last one did.
    bool BatchDue() const;
    // Commits the batch in one transaction: the update run's duplicate
    // check of the whole batch (against the stored rows and the batch's earlier records), then
    // per record, in order, the row and the ledger rows of its failed linked pages; the linked
    // pages; then per page `vCount` raised by its records and, for a page that ended, its ledger
    // entry forgotten. Then raises the counters and reports the batch in one post that it does
    // not wait for: every "找到记录" entry, the record count and the progress.
    // A kill before the commit loses the whole batch and the resumed pages cut it again.
    // The page source commits, keeping the page in the same transaction; a page it no longer
    // gives this worker rolls the batch back and sets m_pageLost.
    void CommitBatch();
    // The statements of CommitBatch in the page source's store for this worker (under the task
    // lock when that store is shared), committed by the page source; false when rolled back.
    // expectedAdded: what the ends of its pages added to the expected records (EndVisit).
    bool StoreBatch(bool hasFailures, std::int32_t& kept, std::int32_t& reported,
                    std::int64_t& expectedAdded);
    // A page that gave no record: which top-level rules' begin markers (or selectors) are on
    // it, for the reason of a run that finds nothing.
    void NoteMarkers(const std::string& url, const std::string& page);
    // The task lock while the workers share the store and the page list (a file); unlocked on a
    // server, where each worker claims and stores through a connection of its own and the
    // server's transactions and row locks keep them apart: no worker waits for another's round
    // trips.
    std::unique_lock<std::mutex> StoreLock();
    // A batch that cannot be stored is dropped (its pages resume from their last commit); the
    // messages the worker wrote meanwhile still go to its log.
    void AbandonBatch();
    // The batch spans pages while they come quickly from a result file; a server's page source,
    // which marks each page's end itself, has each page end its batch.
    void EndPage();
    // Empties the batch; keepOpenPage: the page being cut, when it has not ended, stays with
    // no record in the batch.
    void ClearBatch(bool keepOpenPage);
    // Per record of the batch, whether it is new: always in an ordinary run; in an update, when
    // it reached no known linked page and is neither stored nor the same as an earlier record of
    // the batch (the records kept are tallied either way). The caller holds the task's lock.
    std::vector<bool> NewInBatch();
    // In an update run: a linked page stored with an earlier record (also one of the batch) is
    // not fetched again.
    bool LinkKnown(const std::string& link);
    // A log line (LogAppended with a message) goes ahead through m_logPosted, or joins the
    // batch's entries while the batch holds records; any other line is posted and waited for.
    void WriteLog(int code, const std::string& message, const std::string& payload);
    // Returns once every line this worker posted ahead was handled.
    void WaitForPosts();
    bool Stopping() const;

    TaskShared& m_task;
    RuleList m_rules;
    FetchSettings m_fetch;
    std::vector<FailedPage> m_failedLinks; // of the record being cut
    std::vector<std::string> m_links;      // linked pages fetched for the record being cut
    // The charsets the visited page and the linked pages of the record were read in.
    std::pair<std::string, std::string> m_pageCharset;
    std::vector<std::pair<std::string, std::string>> m_linkCharsets;
    const ExtractContext* m_extracting = nullptr; // while NextRecord runs
    bool m_knownLink = false;                     // the record reached a linked page known before
    bool m_linkCancelled = false; // a stop ended a linked fetch: the record is unfinished
    bool m_pageLost = false;      // the page's claim went to another worker: this one leaves it
    LogBook m_log;
    // The lines of the last batch's post: a worker goes on while they are handled, and waits
    // for them before it posts again, parks at its gate or ends.
    ProgressChannel::Receipt m_posted;
    ProgressChannel::Receipt m_logPosted; // and of the last log line written on its own
    std::vector<PendingRecord> m_batch;
    std::vector<BatchPage> m_batchPages;
    std::vector<BatchEntry> m_batchLog;                 // in the order written
    std::chrono::steady_clock::time_point m_batchStart; // when its first record was added
    std::chrono::steady_clock::duration m_lastFetch{};  // how long this worker's last fetch took
    std::time_t m_timeSecond = -1;                      // the second m_timeText was read in
    std::string m_timeText;    // the time text of the records' collection time
    std::string m_timeTextGbk; // and the same in the engine's code page
    HoldGate m_gate;
    std::string m_threadId;
    std::binary_semaphore m_idKnown{0};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace tarvik
