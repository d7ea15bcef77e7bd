// The seeding thread: fills a new result database's `urls` and the task's page list from the
// address's wildcard range or from the links of a list page, counting on each page the
// records to expect (and keeping the page's text for the worker that takes it), and posts
// "Finished." when done.
#pragma once

#include "FetchSettings.h"
#include "RecordCounter.h"
#include "TaskShared.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvik {

class TInitTaskThread final {
public:
    // Takes the address, the two values and the character set from the task's record.
    // Every page goes through fetch; a task that renders has up to threads pages rendered at
    // once to count their records.
    TInitTaskThread(TaskShared& task, RecordCounter counter, FetchSettings fetch, int threads);
    ~TInitTaskThread();
    TInitTaskThread(const TInitTaskThread&) = delete;
    TInitTaskThread& operator=(const TInitTaskThread&) = delete;

    void Start();

    // A pause: the seeding stops after the page it is on and posts nothing, unless it has
    // already seeded every page, in which case it finishes as usual.
    void Cancel();
    bool Cancelled() const;
    // It uses the database and the page list no more.
    bool DoneWithTask() const;
    // The thread function has returned.
    bool Finished() const { return m_finished.load(); }

    // A start or end value as a whole number, or -1 when it is none.
    static std::int64_t ParseValue(const std::string& text);

    // A retry of the list page the page list is made from, which failed before and is this
    // ledger row: its links are appended to the list as it stands, and the row forgotten once
    // the page is read. Before Start.
    void RetryListPage(std::int64_t ledgerRow) { m_retryRow = ledgerRow; }
    // The log lines of the pages that failed while the list was made, once DoneWithTask (at
    // most MaxFailureLines, the rest told by one line more).
    std::vector<std::string> FailureLines() const;
    static constexpr std::size_t MaxFailureLines = 100;

private:
    // A page's count, or the failure that left it uncounted.
    struct Counted {
        int count = 0;
        bool failed = false;
        std::string reason;
        std::int64_t tries = 0;
    };
    void Execute();
    std::string AsLinkedFrom(std::string link, std::string_view listCharset) const;
    void Seed();
    // Stops the run when a pause asked for it.
    bool KeepGoing();
    bool CancelRequested() const;
    // Counts and records every page next gives, in its order, until next gives none.
    void RecordPages(const std::function<std::optional<std::string>()>& next);
    // Fetches (or renders) the page as the workers do, counts its records on that
    // text and keeps the text for the worker that takes the page.
    Counted CountRecords(const std::string& url);
    // A page whose count failed goes into `urls` with an unknown count and into the ledger.
    void RecordPage(const std::string& url, const Counted& counted);
    // Enters the page into the ledger, in the seeding's transaction, and keeps its log line.
    void NoteFailure(const FailedPage& page, const std::string& where);

    TaskShared& m_task;
    std::string m_url;
    std::string m_startValue;
    std::string m_endValue;
    RecordCounter m_counter;
    int m_charset;
    FetchSettings m_fetch;
    int m_threads;
    std::int64_t m_retryRow = 0;
    // Written by the seeding thread only, read once it is done with the task.
    std::vector<std::string> m_failureLines;
    std::int64_t m_failuresLeftOut = 0;

    mutable std::mutex m_stateMutex;
    bool m_cancelRequested = false;
    bool m_cancelled = false;
    bool m_doneWithTask = false;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace tarvik
