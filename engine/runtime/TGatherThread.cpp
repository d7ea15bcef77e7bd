// The worker's loop over pages and records.
#include "TGatherThread.h"

#include "CodePage.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "ErrorText.h"
#include "FailedFetch.h"
#include "FailedPages.h"
#include "LineCodes.h"
#include "PageFetcher.h"
#include "RecordExtractor.h"
#include "SystemText.h"
#include "TextSearch.h"
#include "UrlHelpers.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace tarvik {

namespace {
constexpr const char* EndedOnErrorMessage = "线程出错结束";
// A page's records commit in batches of at most this many: one transaction, one `vCount`
// statement and one post for all of them instead of a round trip each, while a kill recuts
// no more than this many records and the task lock is never held for long.
constexpr std::size_t BatchRecords = 256;
// ...or once the batch's first record is this old, so that records behind slow linked pages
// still reach the database, the log and the window's figures promptly.
constexpr auto BatchTime = std::chrono::milliseconds(100);
} // namespace

TGatherThread::TGatherThread(TaskShared& task, RuleList rules, FetchSettings fetch)
    : m_task(task), m_rules(std::move(rules)), m_fetch(std::move(fetch)) {
    m_log.AppendNow("创建线程 .. 完成！");
    m_thread = std::thread([this] {
        m_threadId = std::to_string(::gettid());
        m_idKnown.release();
        ThreadMain();
    });
    m_idKnown.acquire();
}

TGatherThread::~TGatherThread() {
    m_gate.Quit();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TGatherThread::WaitForPosts() {
    m_posted.Wait();
    m_logPosted.Wait();
}

bool TGatherThread::Stopping() const {
    return m_task.Info.StopFlag.load() || m_gate.QuitRequested();
}

void TGatherThread::ThreadMain() {
    if (m_gate.Pass()) {
        ++m_task.WorkersGathering;
        // A database error (or any other) ends this worker only; the lock is released by its
        // guard and the page stays taken for this run. The worker's page says why it ended.
        try {
            Execute();
        } catch (const DbError& error) {
            // A full or read-only disk ends the whole run at once, not page by page.
            m_task.Fault.Note(error);
            AbandonBatch();
            WriteLog(LineCode::LogAppended, WithDetail(EndedOnErrorMessage, error.what()), {});
        } catch (const std::exception& error) {
            AbandonBatch();
            WriteLog(LineCode::LogAppended, WithDetail(EndedOnErrorMessage, error.what()), {});
        } catch (...) {
            AbandonBatch();
            WriteLog(LineCode::LogAppended, EndedOnErrorMessage, {});
        }
        // A worker still gathering would write to the log again: the last one folds it back.
        if (--m_task.WorkersGathering == 0) {
            SettleDatabase();
        }
    }
    WaitForPosts(); // an ended worker has no lines in flight
    m_gate.MarkEnded();
    WriteLog(LineCode::WorkerEnded, {}, {});
    m_finished.store(true);
}

bool TGatherThread::HoldPoint() {
    bool held = false;
    const bool pass = m_gate.Pass([this, &held] {
        CommitBatch(); // a held worker keeps nothing uncommitted nor unreported
        WaitForPosts();
        held = true;
        --m_task.WorkersGathering;
        SettleDatabase();
    });
    if (held) {
        ++m_task.WorkersGathering;
    }
    return pass;
}

void TGatherThread::SettleDatabase() {
    if (m_gate.QuitRequested()) {
        return;
    }
    try {
        std::lock_guard lock(m_task.Lock);
        m_task.Db.Checkpoint();
    } catch (...) {
        // What the log still holds is folded back by the close.
    }
}

void TGatherThread::Execute() {
    WriteLog(LineCode::LogAppended, "启动线程 .. 成功！", {});
    for (;;) {
        if (!HoldPoint() || m_task.Info.StopFlag.load() || m_task.Fault.Raised()) {
            CommitBatch(); // what was found before the stop is still stored (not after a quit)
            return;
        }
        // The page list locks itself and a server's claims go through this worker's own
        // connection: taking a page never waits for a worker storing its batch.
        const std::optional<TakenPage> page = m_task.Pages->Next(m_threadId);
        FailedPage failed; // the page's ledger row, copied while the lock guards the ledger
        if (page && page->ledgerRow != 0) {
            std::lock_guard lock(m_task.Lock);
            failed = m_task.Ledger.at(page->ledgerRow);
        }
        if (!page) {
            CommitBatch();
            return;
        }
        if (failed.IsLinkedPage()) {
            CommitBatch(); // the retried record's row comes after the rows before it
            RetryLinkedPage(failed);
        } else {
            VisitUrl(page->url, page->found, page->ledgerRow);
        }
    }
}

FetchOutcome TGatherThread::Fetch(const std::string& url, std::string_view queryCharset) {
    if (!m_batch.empty() && BatchDue()) {
        CommitBatch(); // the records found wait no longer than the fetch
    }
    const auto start = std::chrono::steady_clock::now();
    FetchOutcome outcome = FetchPage(
        url, m_task.Info.Charset, false, m_fetch,
        [this] { return Stopping() || m_task.Fault.Raised(); }, queryCharset);
    m_lastFetch = std::chrono::steady_clock::now() - start;
    return outcome;
}

FetchOutcome TGatherThread::TakeOrFetch(const std::string& url) {
    const auto start = std::chrono::steady_clock::now();
    std::string charset;
    std::optional<std::string> kept = m_task.Kept.Take(url, &charset);
    if (!kept) {
        FetchOutcome fetched = Fetch(url);
        if (!fetched.cancelled) {
            ++m_task.PagesFetched;
        }
        return fetched;
    }
    m_lastFetch = std::chrono::steady_clock::now() - start;
    ++m_task.PagesServed;
    FetchOutcome outcome;
    outcome.text = std::move(*kept);
    outcome.charset = std::move(charset);
    return outcome;
}

std::string_view TGatherThread::PageCharset(std::string_view url) const {
    if (url == m_pageCharset.first) {
        return m_pageCharset.second;
    }
    for (const auto& [page, charset] : m_linkCharsets) {
        if (page == url) {
            return charset;
        }
    }
    return {};
}

ExtractContext TGatherThread::LinkContext() {
    ExtractContext context;
    context.rules = &m_rules;
    context.recordSelType = m_task.Info.RecordSelType;
    context.recordSelector = m_task.Info.RecordSelector;
    context.fetch = [this](const std::string& link) {
        if (!IsWebAddress(link)) {
            // javascript:, mailto:, data:, tel: and the like lead to no page
            WriteLog(LineCode::LogAppended,
                     "链接不是 http 或 https 地址，不抓取，其网页的字段留空：" +
                         Gb18030ToUtf8(link),
                     {});
            return std::string();
        }
        if (m_knownLink || LinkKnown(link)) {
            m_knownLink = true; // the record is known: its linked pages are not fetched
            return std::string();
        }
        FetchOutcome outcome =
            Fetch(link, m_extracting ? PageCharset(m_extracting->linkSource) : std::string_view());
        if (outcome.cancelled) {
            m_linkCancelled = true; // neither fetched nor failed: the record is not stored
            return std::string();
        }
        m_linkCharsets.emplace_back(link, outcome.charset);
        if (!outcome.failed) {
            m_links.push_back(link);
            return std::move(outcome.text);
        }
        FailedPage failed;
        failed.url = link;
        failed.reason = std::move(outcome.reason);
        failed.tries = outcome.tries;
        m_failedLinks.push_back(std::move(failed));
        return std::string(); // the linked page's fields stay empty
    };
    return context;
}

int TGatherThread::NextRecord(ExtractContext& context, const std::string& url,
                              const std::string& page, int pos) {
    m_rules.ClearValues();
    m_failedLinks.clear();
    m_links.clear();
    m_knownLink = false;
    m_linkCancelled = false;
    m_linkCharsets.clear();
    m_extracting = &context;
    const int end = ExtractRecord(context, url, page, "0", pos);
    m_extracting = nullptr;
    return end;
}

std::vector<std::string> TGatherThread::RecordFields(bool& complete) {
    std::vector<std::string> fields;
    fields.reserve(static_cast<std::size_t>(m_rules.Count()) + 1);
    complete = true;
    for (int i = 0; i < m_rules.Count(); ++i) {
        const RlTNode& node = m_rules.Rule(i).Node();
        if (node.rType != RuleType::Page) {
            complete = complete && !node.value.empty();
            fields.push_back(node.value);
        }
    }
    // The text changes once a second: it is made and converted then, not once a record.
    if (const std::time_t second = std::time(nullptr); second != m_timeSecond) {
        m_timeSecond = second;
        if (std::string now = NowText(); now != m_timeText) {
            m_timeTextGbk = Utf8ToGb18030(now);
            m_timeText = std::move(now);
        }
    }
    fields.push_back(m_timeTextGbk);
    return fields;
}

void TGatherThread::LogFailure(const std::string& url, const std::string& reason,
                               std::int64_t tries) {
    WriteLog(LineCode::LogAppended,
             "网页访问失败：" + Gb18030ToUtf8(url) + "，" + reason + "，共试 " +
                 std::to_string(tries) + " 次",
             {});
}

void TGatherThread::RecordFailure(const FailedPage& page, bool endsPage) {
    LogFailure(page.url, page.reason, page.tries);
    const std::unique_lock lock = StoreLock();
    DbConnection& connection = m_task.Pages->Store(m_threadId).Connection();
    DbTransaction transaction(connection);
    FailedPages::Record(connection, page);
    if (!endsPage) {
        transaction.Commit();
    } else if (!m_task.Pages->Commit(m_threadId, page.url, true, transaction)) {
        return; // another worker has the page now: its visit decides
    }
    m_task.HasFailures.store(true);
}

void TGatherThread::VisitUrl(const std::string& url, int skip, std::int64_t ledgerRow) {
    if (Stopping()) {
        return;
    }
    m_pageLost = false;
    WriteLog(LineCode::LogAppended, "正在访问链接：" + Gb18030ToUtf8(url), {});
    const FetchOutcome fetched = TakeOrFetch(url);
    if (fetched.cancelled) {
        return;
    }
    if (fetched.failed) {
        RecordFailure(FailedFetch(url, fetched.reason, fetched.tries),
                      true); // a page that failed yields no records
        return;
    }
    const std::string& page = fetched.text;
    m_pageCharset = {url, fetched.charset};
    bool started = false;
    ExtractContext context = LinkContext();
    context.recordStart = [&started] { started = true; };

    m_batchPages.push_back({url, ledgerRow, 0, false});
    int pos = 0;
    for (int recordNo = 0;; ++recordNo) {
        if (m_pageLost || m_task.Fault.Raised()) {
            return;
        }
        if (!HoldPoint() || m_task.Info.StopFlag.load()) {
            return; // the caller commits what was found before the stop
        }
        started = false;
        pos = NextRecord(context, url, page, pos);
        if (m_linkCancelled) {
            CommitBatch(); // the unfinished record is cut again when the page resumes
            return;
        }
        if (pos == 0) {
            m_failedLinks.clear(); // of a record that did not come about
            m_links.clear();
            if (recordNo == 0) {
                NoteMarkers(url, page);
            }
            // A record that started but failed later still counts, as it always has.
            if (skip == 0 && started) {
                PendingRecord& failed = m_batch.emplace_back();
                failed.reported = false;
                failed.recordNo = recordNo;
                ++m_batchPages.back().records;
            }
            EndPage();
            return;
        }
        if (skip > 0) {
            --skip; // taken by an earlier run: neither stored nor logged nor counted again
            continue;
        }
        for (const FailedPage& failed : m_failedLinks) {
            LogFailure(failed.url, failed.reason, failed.tries);
        }
        bool complete = true;
        PendingRecord& record = m_batch.emplace_back();
        record.fields = RecordFields(complete);
        record.keep = complete || !m_task.Info.FullOnly;
        record.knownLink = m_knownLink;
        record.recordNo = recordNo;
        record.links = std::move(m_links);
        record.failedLinks = std::move(m_failedLinks);
        // Made before the lock is taken: the other workers wait for it. Only an update run's
        // duplicate check reads the fields again.
        record.row = m_task.Update ? ResultDatabase::RowOf(record.fields)
                                   : ResultDatabase::RowOf(std::move(record.fields));
        m_batchLog.push_back({{}, std::string(record.row.front().TextView())});
        ++m_batchPages.back().records;
        if (m_batch.size() == 1) {
            m_batchStart = std::chrono::steady_clock::now();
        }
        if (BatchDue()) {
            CommitBatch();
        }
    }
}

void TGatherThread::EndPage() {
    m_batchPages.back().ended = true;
    if (m_task.Pages->MarksDone() || BatchDue()) {
        CommitBatch();
    }
}

void TGatherThread::RetryLinkedPage(const FailedPage& failed) {
    if (Stopping()) {
        return;
    }
    WriteLog(LineCode::LogAppended, "正在访问链接：" + Gb18030ToUtf8(failed.url), {});
    FailedPage again = failed;
    again.lastTime = NowText();
    const FetchOutcome list = Fetch(failed.listUrl);
    if (list.cancelled) {
        return;
    }
    ++m_task.PagesFetched;
    if (list.failed) {
        again.reason = list.reason;
        again.tries = list.tries;
        RecordFailure(again);
        return;
    }
    m_pageCharset = {failed.listUrl, list.charset};
    ExtractContext context = LinkContext();
    int pos = 0;
    for (std::int64_t n = 0; n <= failed.recordNo; ++n) {
        if (!HoldPoint() || m_task.Info.StopFlag.load()) {
            return;
        }
        pos = NextRecord(context, failed.listUrl, list.text, pos);
        if (pos == 0 || m_linkCancelled) {
            return; // gone from its page, or cut short by a stop: it stays in the ledger
        }
    }
    if (!m_failedLinks.empty()) {
        for (FailedPage& link : m_failedLinks) {
            link.lastTime = again.lastTime;
            link.listUrl = failed.listUrl;
            link.recordNo = failed.recordNo;
            link.recordId = failed.recordId;
            RecordFailure(link);
        }
        return;
    }
    bool complete = true;
    const std::vector<std::string> fields = RecordFields(complete);
    std::unique_lock lock(m_task.Lock);
    DbTransaction transaction(m_task.Db.Connection());
    const bool append = failed.recordId == 0 && (complete || !m_task.Info.FullOnly);
    if (failed.recordId != 0) {
        m_task.Db.UpdateRecord(failed.recordId, fields);
    } else if (append) {
        m_task.Db.AppendRecord(fields);
    }
    KnownRecords::RememberLinks(m_task.Db.Connection(), m_links);
    FailedPages::Forget(m_task.Db.Connection(), failed.row);
    transaction.Commit();
    const std::int32_t records =
        append ? ++m_task.Info.RecordCount : m_task.Info.RecordCount.load();
    lock.unlock();
    WriteLog(LineCode::LogAppended,
             std::string(LogBook::FoundRecordPrefix) + Gb18030ToUtf8(fields.front()), {});
    if (append) {
        WriteLog(LineCode::RecordCount, {}, std::to_string(records));
    }
}

bool TGatherThread::BatchDue() const {
    return m_batch.size() >= BatchRecords ||
           (!m_batch.empty() &&
            std::chrono::steady_clock::now() + m_lastFetch - m_batchStart >= BatchTime);
}

void TGatherThread::CommitBatch() {
    // A page that ended asks for a commit of its own (its count set to what its visits found,
    // its ledger entry forgotten, its end marked); one that has not ended stays in the batch
    // with no record yet.
    const bool hasFailures = m_task.HasFailures.load();
    const bool pageWork = std::ranges::any_of(m_batchPages, &BatchPage::ended);
    // After a quit the task has closed or replaced the file: the batch is nobody's, and the
    // pages are cut again from their last commit when the task resumes.
    // After a storage fault nothing more is written: the pages are cut again from their last
    // commit when the task runs again.
    const bool drop = m_gate.QuitRequested() || m_pageLost || m_task.Fault.Raised();
    if (drop || (m_batch.empty() && !pageWork)) {
        ClearBatch(!drop);
        return;
    }
    m_posted.Wait(); // the receipt's lines are refilled below; never waited for under the lock
    std::vector<std::string>& report = m_posted.Lines();
    report.clear();
    // The entries' lines are made before the lock is taken. Only this worker appends to its
    // log, so the entries' indices follow its size.
    const std::string time = NowText();
    std::size_t entry = m_log.Size();
    for (std::size_t i = 0; i < m_batchLog.size(); ++i) {
        report.push_back(ProgressLine(m_task.Info.Id, m_threadId, LineCode::LogAppended,
                                      std::to_string(entry++)));
    }
    std::int32_t kept = 0;
    std::int32_t reported = 0;
    std::int64_t expectedAdded = 0;
    std::unique_lock lock = StoreLock();
    if (!StoreBatch(hasFailures, kept, reported, expectedAdded)) {
        if (lock.owns_lock()) {
            lock.unlock();
        }
        m_pageLost = true; // rolled back: the records are the new owner's to store
        report.clear();
        AbandonBatch();
        return;
    }
    if (!lock.owns_lock()) {
        lock.lock(); // the counters, and their lines in the order they were raised
    }
    const std::int32_t records = m_task.Info.RecordCount += kept;
    const std::int32_t visited = m_task.Info.VisitedTotal += reported;
    m_task.Info.ExpectedTotal += static_cast<std::int32_t>(expectedAdded);
    // The figures go out also while the task stops, which waits for them; the entries not.
    if (Stopping()) {
        report.clear();
    } else {
        for (const BatchEntry& written : m_batchLog) {
            if (written.time.empty()) {
                m_log.AppendFoundRecord(time, written.message);
            } else {
                m_log.Append(written.time, written.message);
            }
        }
    }
    if (kept > 0) {
        report.push_back(ProgressLine(m_task.Info.Id, m_threadId, LineCode::RecordCount,
                                      std::to_string(records)));
    }
    if (reported > 0 || expectedAdded != 0) {
        report.push_back(ProgressLine(m_task.Info.Id, m_threadId, LineCode::Progress,
                                      ProgressText(visited, m_task.Info.ExpectedTotal.load())));
    }
    if (report.empty()) {
        lock.unlock();
    } else {
        m_task.Channel.PostAhead(m_posted, lock);
    }
    ClearBatch(true); // the batch is this worker's own: freed with no lock held
}

bool TGatherThread::StoreBatch(bool hasFailures, std::int32_t& kept, std::int32_t& reported,
                               std::int64_t& expectedAdded) {
    ResultDatabase& db = m_task.Pages->Store(m_threadId);
    DbConnection& connection = db.Connection();
    DbTransaction transaction(connection);
    std::string now;
    // Rows kept and not written yet: they go in few statements, written before anything reads
    // the last row's ID. The update run's duplicate check has looked at the whole batch first.
    std::vector<ResultDatabase::RecordRow*> rows;
    std::vector<std::string> links;
    const auto writeRows = [&] {
        db.AppendRecords(rows);
        rows.clear();
    };
    const std::vector<bool> fresh = NewInBatch();
    std::size_t i = 0;
    for (const BatchPage& page : m_batchPages) {
        for (const std::size_t end = i + page.records; i < end; ++i) {
            PendingRecord& record = m_batch[i];
            record.keep = record.keep && fresh[i];
            if (record.keep) {
                rows.push_back(&record.row);
                ++kept;
            }
            reported += record.reported ? 1 : 0;
            std::ranges::move(record.links, std::back_inserter(links));
            if (record.failedLinks.empty()) {
                continue;
            }
            writeRows();
            const std::int64_t recordId = record.keep ? db.LastRecordId() : 0;
            if (now.empty()) {
                now = NowText();
            }
            for (FailedPage& failed : record.failedLinks) {
                failed.lastTime = now;
                failed.listUrl = page.url;
                failed.recordNo = record.recordNo;
                failed.recordId = recordId;
                FailedPages::Record(connection, failed);
            }
            m_task.HasFailures.store(true);
        }
    }
    writeRows();
    KnownRecords::RememberLinks(connection, links);
    for (const BatchPage& page : m_batchPages) {
        if (page.records > 0) {
            db.CountVisit(page.url, static_cast<std::int64_t>(page.records));
        }
        if (page.ended) {
            expectedAdded += db.EndVisit(page.url);
        }
        if (page.ended && page.ledgerRow != 0) {
            FailedPages::Forget(connection, page.ledgerRow);
        } else if (page.ended && hasFailures) {
            FailedPages::ForgetListPage(connection, page.url);
        }
    }
    // A batch spans pages only in a shared store, whose page list needs no word of each page; a
    // server's batch holds one page, whose claim the commit renews (EndPage).
    const BatchPage& last = m_batchPages.back();
    return m_task.Pages->Commit(m_threadId, last.url, last.ended, transaction);
}

void TGatherThread::NoteMarkers(const std::string& url, const std::string& page) {
    std::vector<bool> seen;
    for (int i = 0; i < m_rules.Count(); ++i) {
        const RlTNode& node = m_rules.Rule(i).Node();
        if (node.fid != "0" || node.rType == RuleType::Fixed) {
            continue;
        }
        if (node.rlSelType == 0) {
            seen.push_back(node.rlBegin.empty() || FindTextFrom(node.rlBegin, page, 1) != 0);
            continue;
        }
        // A selector is asked as the extraction asks it: the rule alone, on the whole page.
        RuleList alone;
        alone.Append(m_rules.Id(i), std::make_unique<TRule>(node));
        ExtractContext context;
        context.rules = &alone;
        context.fetch = [](const std::string&) { return std::string(); };
        seen.push_back(ExtractRecord(context, url, page, "0", 0) != 0);
    }
    std::lock_guard lock(m_task.MarkersMutex);
    if (m_task.MarkersSeen.size() < seen.size()) {
        m_task.MarkersSeen.resize(seen.size(), false);
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i]) {
            m_task.MarkersSeen[i] = true;
        }
    }
    ++m_task.PagesWithoutRecords;
}

void TGatherThread::AbandonBatch() {
    std::vector<BatchEntry> entries = std::move(m_batchLog);
    ClearBatch(false);
    for (const BatchEntry& entry : entries) {
        if (!entry.time.empty()) { // written by the worker itself, not a record found
            WriteLog(LineCode::LogAppended, entry.message, {});
        }
    }
}

void TGatherThread::ClearBatch(bool keepOpenPage) {
    m_batch.clear();
    m_batchLog.clear();
    if (keepOpenPage && !m_batchPages.empty() && !m_batchPages.back().ended) {
        m_batchPages.erase(m_batchPages.begin(), m_batchPages.end() - 1);
        m_batchPages.front().records = 0;
    } else {
        m_batchPages.clear();
    }
}

std::unique_lock<std::mutex> TGatherThread::StoreLock() {
    std::unique_lock lock(m_task.Lock, std::defer_lock);
    if (m_task.Pages->SharedStore()) {
        lock.lock();
    }
    return lock;
}

std::vector<bool> TGatherThread::NewInBatch() {
    std::vector<bool> fresh(m_batch.size(), true);
    if (!m_task.Update) {
        return fresh;
    }
    std::vector<const std::vector<std::string>*> checked;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < m_batch.size(); ++i) {
        if (m_batch[i].keep && !m_batch[i].knownLink) {
            checked.push_back(&m_batch[i].fields);
            places.push_back(i);
        }
        fresh[i] = !m_batch[i].knownLink;
    }
    const std::vector<bool> known = m_task.Known.KnownAmong(m_task.Db.Connection(), checked);
    for (std::size_t j = 0; j < places.size(); ++j) {
        fresh[places[j]] = !known[j];
    }
    for (std::size_t i = 0; i < m_batch.size(); ++i) {
        // A record that reached a known linked page is a duplicate whether or not it is
        // complete (its linked pages were not fetched again); one left out only for being
        // incomplete is neither new nor skipped.
        if (m_batch[i].knownLink) {
            ++m_task.SkippedRecords;
        } else if (m_batch[i].keep) {
            ++(fresh[i] ? m_task.NewRecords : m_task.SkippedRecords);
        }
    }
    return fresh;
}

bool TGatherThread::LinkKnown(const std::string& link) {
    if (!m_task.Update) {
        return false;
    }
    for (const PendingRecord& record : m_batch) {
        if (std::ranges::find(record.links, link) != record.links.end()) {
            return true;
        }
    }
    std::lock_guard lock(m_task.Lock);
    return m_task.Known.LinkVisited(m_task.Db.Connection(), link);
}

void TGatherThread::WriteLog(int code, const std::string& message, const std::string& payload) {
    if (Stopping()) {
        return;
    }
    if (code == LineCode::LogAppended && !message.empty()) {
        if (!m_batch.empty()) {
            // Written after records not committed yet: it follows their entries in the log.
            m_batchLog.push_back({NowText(), message});
            return;
        }
        // Nothing waits on a log line: it goes ahead, naming its entry, as a batch's lines do.
        m_logPosted.Wait();
        m_log.AppendNow(message);
        std::vector<std::string>& lines = m_logPosted.Lines();
        lines.assign(
            1, ProgressLine(m_task.Info.Id, m_threadId, code, std::to_string(m_log.Size() - 1)));
        std::unique_lock<std::mutex> nothingHeld;
        m_task.Channel.PostAhead(m_logPosted, nothingHeld);
        return;
    }
    const std::string line = ProgressLine(m_task.Info.Id, m_threadId, code, payload);
    if (!message.empty()) {
        m_log.AppendNow(message);
    }
    m_task.Channel.Post(line);
}

} // namespace tarvik
