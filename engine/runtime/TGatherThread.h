// The worker of a running task: takes the next page nobody has taken, fetches it, cuts its
// records with a rule list of its own, stores and counts them, and reports on the channel.
#pragma once

#include "FetchSettings.h"
#include "HoldGate.h"
#include "LogBook.h"
#include "PageFetcher.h"
#include "RecordExtractor.h"
#include "Rule.h"
#include "TaskShared.h"

#include <atomic>
#include <semaphore>
#include <string>
#include <thread>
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
    // The page through the task's fetch settings, ending early when the worker is to stop.
    FetchOutcome Fetch(const std::string& url);
    // Extraction with the worker's rules; a linked page that fails gives an empty page and
    // enters m_failedLinks.
    ExtractContext LinkContext();
    // Cuts the next record; the linked pages that failed meanwhile are in m_failedLinks.
    int NextRecord(ExtractContext& context, const std::string& url, const std::string& page,
                   int pos);
    // The values of the non-page rules followed by the time of collection; complete tells
    // whether every value is filled.
    std::vector<std::string> RecordFields(bool& complete) const;
    // Enters a page into the ledger (or adds to its tries) and says so in the log.
    void RecordFailure(const FailedPage& page);
    // Writes the log line of a failed page.
    void LogFailure(const std::string& url, const std::string& reason, std::int64_t tries);
    // Counts a record found on url in `urls` and, when it is kept, stores it, in one
    // transaction; the linked pages that failed enter the ledger with it. The caller holds the
    // task's lock.
    void StoreRecord(const std::string& url, bool keep, const std::vector<std::string>& fields,
                     int recordNo);
    // Stores a record, raises the counters and reports it in one post: the new record count
    // when it was kept, the "找到记录" entry and the progress. The figures are taken and queued
    // under the task's lock, so the owning thread sees the figures of all workers in the order
    // they were taken and the last one it sees is the latest, also when the task stops
    // meanwhile.
    void StoreAndReport(const std::string& url, bool keep, const std::vector<std::string>& fields,
                        int recordNo);
    // In an update run, whether the record is new (tallied either way); else true. The caller
    // holds the task's lock.
    bool IsNewRecord(const std::vector<std::string>& fields);
    // In an update run: a linked page stored with an earlier record is not fetched again.
    bool LinkKnown(const std::string& link);
    void WriteLog(int code, const std::string& message, const std::string& payload);
    bool Stopping() const;

    TaskShared& m_task;
    RuleList m_rules;
    FetchSettings m_fetch;
    std::vector<FailedPage> m_failedLinks; // of the record being cut
    std::vector<std::string> m_links;      // linked pages fetched for the record being cut
    bool m_knownLink = false;              // the record reached a linked page known before
    LogBook m_log;
    std::vector<std::string> m_report; // the lines of one record's post, room kept
    HoldGate m_gate;
    std::string m_threadId;
    std::binary_semaphore m_idKnown{0};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace tarvik
