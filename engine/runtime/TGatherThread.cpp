// The worker's loop over pages and records.
#include "TGatherThread.h"

#include "CodePage.h"
#include "DbTransaction.h"
#include "ErrorText.h"
#include "FailedPages.h"
#include "LineCodes.h"
#include "PageFetcher.h"
#include "RecordExtractor.h"
#include "SystemText.h"

#include <unistd.h>

namespace tarvik {

namespace {
constexpr const char* EndedOnErrorMessage = "线程出错结束";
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

bool TGatherThread::Stopping() const {
    return m_task.Info.StopFlag.load() || m_gate.QuitRequested();
}

void TGatherThread::ThreadMain() {
    if (m_gate.Pass()) {
        // A database error (or any other) ends this worker only; the lock is released by its
        // guard and the page stays taken for this run. The worker's page says why it ended.
        try {
            Execute();
        } catch (const std::exception& error) {
            WriteLog(LineCode::LogAppended, WithDetail(EndedOnErrorMessage, error.what()), {});
        } catch (...) {
            WriteLog(LineCode::LogAppended, EndedOnErrorMessage, {});
        }
        SettleDatabase();
    }
    m_gate.MarkEnded();
    WriteLog(LineCode::WorkerEnded, {}, {});
    m_finished.store(true);
}

bool TGatherThread::HoldPoint() {
    return m_gate.Pass([this] { SettleDatabase(); });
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
        if (!HoldPoint() || m_task.Info.StopFlag.load()) {
            return;
        }
        std::optional<TakenPage> page;
        FailedPage failed; // the page's ledger row, copied while the lock guards the ledger
        {
            std::lock_guard lock(m_task.Lock);
            page = m_task.Urls.TakeNext();
            if (page && page->ledgerRow != 0) {
                failed = m_task.Ledger.at(page->ledgerRow);
            }
        }
        if (!page) {
            return;
        }
        if (failed.IsLinkedPage()) {
            RetryLinkedPage(failed);
        } else {
            VisitUrl(page->url, page->found, page->ledgerRow);
        }
    }
}

FetchOutcome TGatherThread::Fetch(const std::string& url) {
    return FetchPage(url, m_task.Info.Charset, false, m_fetch, [this] { return Stopping(); });
}

ExtractContext TGatherThread::LinkContext() {
    ExtractContext context;
    context.rules = &m_rules;
    context.fetch = [this](const std::string& link) {
        if (m_knownLink || LinkKnown(link)) {
            m_knownLink = true; // the record is known: its linked pages are not fetched
            return std::string();
        }
        FetchOutcome outcome = Fetch(link);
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
    return ExtractRecord(context, url, page, "0", pos);
}

std::vector<std::string> TGatherThread::RecordFields(bool& complete) const {
    std::vector<std::string> fields;
    complete = true;
    for (int i = 0; i < m_rules.Count(); ++i) {
        const RlTNode& node = m_rules.Rule(i).Node();
        if (node.rType != RuleType::Page) {
            complete = complete && !node.value.empty();
            fields.push_back(node.value);
        }
    }
    fields.push_back(Utf8ToGbk(NowText()));
    return fields;
}

void TGatherThread::LogFailure(const std::string& url, const std::string& reason,
                               std::int64_t tries) {
    WriteLog(LineCode::LogAppended,
             "网页访问失败：" + GbkToUtf8(url) + "，" + reason + "，共试 " + std::to_string(tries) +
                 " 次",
             {});
}

void TGatherThread::RecordFailure(const FailedPage& page) {
    LogFailure(page.url, page.reason, page.tries);
    std::lock_guard lock(m_task.Lock);
    FailedPages::Record(m_task.Db.Connection(), page);
    m_task.HasFailures.store(true);
}

void TGatherThread::VisitUrl(const std::string& url, int skip, std::int64_t ledgerRow) {
    if (Stopping()) {
        return;
    }
    WriteLog(LineCode::LogAppended, "正在访问链接：" + GbkToUtf8(url), {});
    const FetchOutcome fetched = Fetch(url);
    if (fetched.cancelled) {
        return;
    }
    if (fetched.failed) {
        FailedPage failed;
        failed.url = url;
        failed.reason = fetched.reason;
        failed.tries = fetched.tries;
        failed.lastTime = NowText();
        RecordFailure(failed); // a page that failed yields no records
        return;
    }
    const std::string& page = fetched.text;
    bool started = false;
    ExtractContext context = LinkContext();
    context.recordStart = [&started] { started = true; };

    int pos = 0;
    for (int recordNo = 0;; ++recordNo) {
        if (!HoldPoint() || m_task.Info.StopFlag.load()) {
            return;
        }
        started = false;
        pos = NextRecord(context, url, page, pos);
        if (pos == 0) {
            // A record that started but failed later still counts, as it always has.
            const bool count = skip == 0 && started;
            const bool forget = ledgerRow != 0 || m_task.HasFailures.load();
            m_failedLinks.clear(); // of a record that did not come about
            m_links.clear();
            if (count || forget) {
                std::lock_guard lock(m_task.Lock);
                if (count) {
                    StoreRecord(url, false, {}, recordNo);
                }
                if (ledgerRow != 0) {
                    FailedPages::Forget(m_task.Db.Connection(), ledgerRow);
                } else if (forget) {
                    FailedPages::ForgetListPage(m_task.Db.Connection(), url);
                }
            }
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
        const std::vector<std::string> fields = RecordFields(complete);
        StoreAndReport(url, complete || !m_task.Info.FullOnly, fields, recordNo);
    }
}

void TGatherThread::RetryLinkedPage(const FailedPage& failed) {
    if (Stopping()) {
        return;
    }
    WriteLog(LineCode::LogAppended, "正在访问链接：" + GbkToUtf8(failed.url), {});
    FailedPage again = failed;
    again.lastTime = NowText();
    const FetchOutcome list = Fetch(failed.listUrl);
    if (list.cancelled) {
        return;
    }
    if (list.failed) {
        again.reason = list.reason;
        again.tries = list.tries;
        RecordFailure(again);
        return;
    }
    ExtractContext context = LinkContext();
    int pos = 0;
    for (std::int64_t n = 0; n <= failed.recordNo; ++n) {
        if (!HoldPoint() || m_task.Info.StopFlag.load()) {
            return;
        }
        pos = NextRecord(context, failed.listUrl, list.text, pos);
        if (pos == 0) {
            return; // the record is no longer on its page: it stays in the ledger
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
    WriteLog(LineCode::LogAppended, "找到记录：" + GbkToUtf8(fields.front()), {});
    if (append) {
        WriteLog(LineCode::RecordCount, {}, std::to_string(records));
    }
}

void TGatherThread::StoreRecord(const std::string& url, bool keep,
                                const std::vector<std::string>& fields, int recordNo) {
    DbTransaction transaction(m_task.Db.Connection());
    m_task.Db.CountVisit(url);
    if (keep) {
        m_task.Db.AppendRecord(fields);
    }
    KnownRecords::RememberLinks(m_task.Db.Connection(), m_links);
    if (!m_failedLinks.empty()) {
        const std::int64_t recordId = keep ? m_task.Db.LastRecordId() : 0;
        const std::string now = NowText();
        for (FailedPage& failed : m_failedLinks) {
            failed.lastTime = now;
            failed.listUrl = url;
            failed.recordNo = recordNo;
            failed.recordId = recordId;
            FailedPages::Record(m_task.Db.Connection(), failed);
        }
        m_task.HasFailures.store(true);
    }
    transaction.Commit();
}

void TGatherThread::StoreAndReport(const std::string& url, bool keep,
                                   const std::vector<std::string>& fields, int recordNo) {
    // Made before the lock is taken: the other workers wait for it.
    const std::string found = "找到记录：" + GbkToUtf8(fields.front());
    std::unique_lock lock(m_task.Lock);
    keep = keep && IsNewRecord(fields);
    StoreRecord(url, keep, fields, recordNo);
    const std::int32_t records = keep ? ++m_task.Info.RecordCount : 0;
    const std::int32_t visited = ++m_task.Info.VisitedTotal;
    // The figures go out also while the task stops, which waits for them; only after a quit is
    // the worker's database gone or replaced and its figures nobody's.
    if (m_gate.QuitRequested()) {
        return;
    }
    m_report.clear();
    if (keep) {
        m_report.push_back(ProgressLine(m_task.Info.Id, m_threadId, LineCode::RecordCount,
                                        std::to_string(records)));
    }
    if (!Stopping()) {
        m_log.AppendNow(found);
        m_report.push_back(ProgressLine(m_task.Info.Id, m_threadId, LineCode::LogAppended, {}));
    }
    m_report.push_back(ProgressLine(m_task.Info.Id, m_threadId, LineCode::Progress,
                                    ProgressText(visited, m_task.Info.ExpectedTotal.load())));
    m_task.Channel.Post(m_report, lock);
}

bool TGatherThread::IsNewRecord(const std::vector<std::string>& fields) {
    if (!m_task.Update) {
        return true;
    }
    const bool known = m_knownLink || m_task.Known.Contains(m_task.Db.Connection(), fields);
    ++(known ? m_task.SkippedRecords : m_task.NewRecords);
    return !known;
}

bool TGatherThread::LinkKnown(const std::string& link) {
    if (!m_task.Update) {
        return false;
    }
    std::lock_guard lock(m_task.Lock);
    return m_task.Known.LinkVisited(m_task.Db.Connection(), link);
}

void TGatherThread::WriteLog(int code, const std::string& message, const std::string& payload) {
    if (Stopping()) {
        return;
    }
    const std::string line = ProgressLine(m_task.Info.Id, m_threadId, code, payload);
    if (!message.empty()) {
        m_log.AppendNow(message);
    }
    m_task.Channel.Post(line);
}

} // namespace tarvik
