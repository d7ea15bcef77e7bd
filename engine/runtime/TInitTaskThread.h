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

private:
    void Execute();
    std::string AsLinkedFrom(std::string link, std::string_view listCharset) const;
    void Seed();
    // Stops the run when a pause asked for it.
    bool KeepGoing();
    bool CancelRequested() const;
    // Counts and records every page next gives, in its order, until next gives none.
    void RecordPages(const std::function<std::optional<std::string>()>& next);
    // Fetches (or renders) the page as the workers do, counts its records on that text and keeps
    // the text for the worker that takes the page.
    int CountRecords(const std::string& url);
    void RecordPage(const std::string& url, int count);

    TaskShared& m_task;
    std::string m_url;
    std::string m_startValue;
    std::string m_endValue;
    RecordCounter m_counter;
    int m_charset;
    FetchSettings m_fetch;
    int m_threads;

    mutable std::mutex m_stateMutex;
    bool m_cancelRequested = false;
    bool m_cancelled = false;
    bool m_doneWithTask = false;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace tarvik
