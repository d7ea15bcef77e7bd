// Seeding a new result database.
#include "TInitTaskThread.h"

#include "CodePage.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "FailedFetch.h"
#include "FailedPages.h"
#include "LineCodes.h"
#include "PageFetcher.h"
#include "RequestUrl.h"
#include "SystemText.h"
#include "TextSearch.h"
#include "UrlHelpers.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace tarvik {

namespace {
constexpr const char* SeededPayload = "Finished.";
// Pages a counter thread may count ahead of the one recorded next, so that one slow page does
// not leave the other counters idle.
constexpr std::size_t PagesAheadPerCounter = 64;
// Counted pages that wake the recorder: a wake per page cost a switch of threads per page.
constexpr std::size_t RecordBatch = 32;

// Every "*" of pattern replaced by the decimal number.
std::string PageAddress(const std::string& pattern, std::int64_t number) {
    const std::string digits = std::to_string(number);
    std::string address;
    for (char c : pattern) {
        if (c == '*') {
            address += digits;
        } else {
            address += c;
        }
    }
    return address;
}
} // namespace

TInitTaskThread::TInitTaskThread(TaskShared& task, RecordCounter counter, FetchSettings fetch,
                                 int threads)
    : m_task(task), m_url(task.Info.Url), m_startValue(task.Info.StartValue),
      m_endValue(task.Info.EndValue), m_counter(std::move(counter)), m_charset(task.Info.Charset),
      m_fetch(std::move(fetch)), m_threads(threads) {}

TInitTaskThread::~TInitTaskThread() {
    Cancel();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TInitTaskThread::Start() {
    m_thread = std::thread([this] {
        Execute();
        m_finished.store(true);
    });
}

void TInitTaskThread::Cancel() {
    std::lock_guard lock(m_stateMutex);
    m_cancelRequested = true;
}

bool TInitTaskThread::Cancelled() const {
    std::lock_guard lock(m_stateMutex);
    return m_cancelled;
}

bool TInitTaskThread::CancelRequested() const {
    std::lock_guard lock(m_stateMutex);
    return m_cancelRequested;
}

bool TInitTaskThread::DoneWithTask() const {
    std::lock_guard lock(m_stateMutex);
    return m_doneWithTask;
}

std::int64_t TInitTaskThread::ParseValue(const std::string& text) {
    std::int32_t value = -1;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last || value < 0) {
        return -1;
    }
    return value;
}

bool TInitTaskThread::KeepGoing() {
    std::lock_guard lock(m_stateMutex);
    if (m_cancelRequested) {
        m_cancelled = true;
    }
    return !m_cancelled;
}

void TInitTaskThread::Execute() {
    try {
        // The pages go into `urls` in one transaction: a commit per page would cost a write
        // of the log each. A seeding cut short (pause, crash) is done again from the start on a
        // new database, so nothing is lost with it; the pages seeded before a failure still
        // commit, as the page list holds them.
        DbTransaction transaction(m_task.Db.Connection());
        std::exception_ptr failure;
        try {
            Seed();
        } catch (...) {
            failure = std::current_exception();
        }
        transaction.Commit();
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const DbError& error) {
        m_task.Fault.Note(error); // the run pauses at the completion line when it is a fault
    } catch (...) {
        // Whatever went wrong, the completion line still comes, so that the task goes on
        // to its workers with the pages seeded so far instead of staying without workers.
    }
    {
        std::lock_guard lock(m_stateMutex);
        m_doneWithTask = true; // the transaction has ended: the database may be closed
        if (m_cancelled) {
            return;
        }
    }
    m_task.Channel.Post(ProgressLine(m_task.Info.Id, "0", LineCode::Seeded, SeededPayload));
}

// A link's query goes in the charset of the page it was found on, as a browser sends it. Where
// that differs from the task's own (a GBK list page under 自动检测), the page list keeps the link
// as it is requested, so that every later visit, a resumed run or a retry, sends the same bytes.
std::string TInitTaskThread::AsLinkedFrom(std::string link, std::string_view listCharset) const {
    if (listCharset.empty()) {
        return link;
    }
    std::string request = RequestUrl(link, listCharset);
    if (request == RequestUrl(link, OwnQueryCharset(m_charset))) {
        return link;
    }
    return request;
}

std::vector<std::string> TInitTaskThread::FailureLines() const {
    std::vector<std::string> lines = m_failureLines;
    if (m_failuresLeftOut > 0) {
        lines.push_back("……另有 " + std::to_string(m_failuresLeftOut) +
                        " 个网页生成列表时失败，见“失败的网页”");
    }
    return lines;
}

void TInitTaskThread::NoteFailure(const FailedPage& page, const std::string& where) {
    FailedPages::Record(m_task.Db.Connection(), page);
    m_task.HasFailures.store(true);
    if (m_failureLines.size() < MaxFailureLines) {
        m_failureLines.push_back("网页访问失败：" + Gb18030ToUtf8(page.url) + "，" + page.reason +
                                 "，共试 " + std::to_string(page.tries) + " 次（" + where + "）");
    } else {
        ++m_failuresLeftOut;
    }
}

void TInitTaskThread::Seed() {
    if (m_retryRow == 0) {
        m_task.Info.VisitedTotal.store(0);
        m_task.Info.ExpectedTotal.store(0);
    }
    const std::int64_t a = ParseValue(m_startValue);
    const std::int64_t b = ParseValue(m_endValue);
    if (a < 0 || b < 0 || m_retryRow != 0) {
        const FetchOutcome listPage =
            FetchPage(m_url, m_charset, false, m_fetch, [this] { return CancelRequested(); });
        if (listPage.cancelled) {
            KeepGoing(); // notes the cancel: nothing is posted
            return;
        }
        if (listPage.failed) {
            // Its error page holds no links of the task: nothing is searched, and the page
            // waits in the ledger for its retry, which makes the list from it.
            FailedPage failed = FailedFetch(m_url, listPage.reason, listPage.tries);
            failed.recordNo = FailedPage::TaskListPage;
            NoteFailure(failed, "列表页，未能从中取得网页");
            return;
        }
        if (m_retryRow != 0) {
            FailedPages::Forget(m_task.Db.Connection(), m_retryRow);
        }
        const std::string& list = listPage.text;
        int p = 0;
        RecordPages([&]() -> std::optional<std::string> {
            const int begin = FindTextFrom(m_startValue, list, p);
            if (begin == 0) {
                return std::nullopt;
            }
            p = begin + static_cast<int>(m_startValue.size());
            const int end = FindTextFrom(m_endValue, list, p);
            if (end == 0) {
                return std::nullopt;
            }
            const std::string link = list.substr(p - 1, end - p);
            p = end;
            return AsLinkedFrom(CollapseParentDirs(ResolveUrl(link, m_url)), listPage.charset);
        });
        return;
    }
    const std::int64_t step = b < a ? -1 : 1;
    std::int64_t n = a;
    bool past = false;
    RecordPages([&]() -> std::optional<std::string> {
        if (past) {
            return std::nullopt;
        }
        past = n == b;
        std::string address = PageAddress(m_url, n);
        n += step;
        return address;
    });
}

void TInitTaskThread::RecordPages(const std::function<std::optional<std::string>()>& next) {
    const int counters = std::max(1, m_threads);
    if (counters == 1) {
        while (KeepGoing()) {
            const std::optional<std::string> url = next();
            if (!url) {
                return;
            }
            const Counted counted = CountRecords(*url);
            RecordPage(*url, counted);
        }
        return;
    }
    // Pages handed out in order, the front one recorded next. Each counter thread counts the
    // next page not yet taken, with its own fetcher (or browser tab); the order of the list
    // stays. A counter is woken only for a page to count, and the recorder only once the front
    // page is counted and a batch of pages with it (or the last pages, or a cancel); it then
    // takes every counted page at the front at once.
    struct Page {
        std::string url;
        Counted count;
        bool counted = false;
        std::exception_ptr error;
    };
    std::mutex mutex;
    std::condition_variable_any workReady;
    std::condition_variable frontReady;
    std::deque<Page> window;
    std::size_t taken = 0;
    std::size_t counted = 0; // pages of the window counted
    bool more = true;
    const auto recordable = [&] {
        return window.front().counted &&
               (counted >= RecordBatch || (!more && counted == window.size()) || CancelRequested());
    };
    std::vector<std::jthread> threads;
    for (int i = 0; i < counters; ++i) {
        threads.emplace_back([&](const std::stop_token& stop) {
            std::unique_lock lock(mutex);
            // A stopped wait still answers true while pages wait in the window: a stopped
            // counter ends after its page instead of counting the whole window.
            while (workReady.wait(lock, stop, [&] { return taken < window.size(); }) &&
                   !stop.stop_requested()) {
                Page& page = window[taken++];
                lock.unlock();
                Counted count;
                std::exception_ptr error;
                try {
                    count = CountRecords(page.url);
                } catch (...) {
                    error = std::current_exception();
                }
                lock.lock();
                page.count = count;
                page.error = error;
                page.counted = true;
                ++counted;
                if (recordable()) {
                    frontReady.notify_one();
                }
            }
        });
    }
    const std::size_t ahead = static_cast<std::size_t>(counters) * PagesAheadPerCounter;
    std::vector<Page> ready;
    for (;;) {
        std::unique_lock lock(mutex);
        const std::size_t before = window.size();
        while (more && window.size() < ahead) {
            std::optional<std::string> url = next();
            more = url.has_value();
            if (more) {
                window.push_back(Page{std::move(*url), {}, false, {}});
            }
        }
        if (window.size() - before == 1) {
            workReady.notify_one();
        } else if (window.size() > before) {
            workReady.notify_all();
        }
        if (window.empty()) {
            return;
        }
        frontReady.wait(lock, recordable);
        ready.clear();
        while (!window.empty() && window.front().counted) {
            ready.push_back(std::move(window.front()));
            window.pop_front();
            --taken;
            --counted;
        }
        lock.unlock();
        for (const Page& page : ready) {
            if (page.error) {
                std::rethrow_exception(page.error);
            }
            if (!KeepGoing()) {
                return;
            }
            RecordPage(page.url, page.count);
        }
    }
}

TInitTaskThread::Counted TInitTaskThread::CountRecords(const std::string& url) {
    // The page as the worker reads it: in the task's charset, or rendered; the worker that takes
    // it cuts this very text. A page that failed is fetched again by that worker, with its tries.
    FetchOutcome page =
        FetchPage(url, m_charset, false, m_fetch, [this] { return CancelRequested(); });
    Counted counted;
    if (page.failed) {
        // Not 0 records: a count not known, which the page's visit gives.
        counted.failed = true;
        counted.reason = std::move(page.reason);
        counted.tries = page.tries;
        return counted;
    }
    counted.count = m_counter.Count(page.text);
    if (!page.cancelled) {
        m_task.Kept.Keep(url, std::move(page.text), std::move(page.charset));
    }
    return counted;
}

void TInitTaskThread::RecordPage(const std::string& url, const Counted& counted) {
    const int count = counted.failed ? 0 : counted.count;
    try {
        m_task.Db.AppendUrl(url, counted.failed ? ResultDatabase::UnknownCount : count);
        if (counted.failed) {
            NoteFailure(FailedFetch(url, counted.reason, counted.tries),
                        "生成网页列表时；采集时再试");
        }
    } catch (const DbError& error) {
        // A row the database refuses leaves the page out of this run as well, so that the
        // page list and `urls` keep agreeing when the task is resumed later. A full or
        // read-only disk ends the run once the seeding is over.
        m_task.Kept.Take(url);
        m_task.Fault.Note(error);
        return;
    }
    std::lock_guard lock(m_task.Lock);
    m_task.Urls.Append(false, 0, url);
    m_task.Info.ExpectedTotal += count;
}

} // namespace tarvik
