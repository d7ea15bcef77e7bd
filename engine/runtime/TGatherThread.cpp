// The worker's loop over pages and records.
#include "TGatherThread.h"

#include "CodePage.h"
#include "DbTransaction.h"
#include "ErrorText.h"
#include "LineCodes.h"
#include "PageFetcher.h"
#include "RecordExtractor.h"
#include "SystemText.h"

#include <unistd.h>

namespace tarvik {

namespace {
constexpr const char* EndedOnErrorMessage = "线程出错结束";
} // namespace

TGatherThread::TGatherThread(TaskShared& task, RuleList rules)
    : m_task(task), m_rules(std::move(rules)) {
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
        {
            std::lock_guard lock(m_task.Lock);
            page = m_task.Urls.TakeNext();
        }
        if (!page) {
            return;
        }
        VisitUrl(page->url, page->found);
    }
}

void TGatherThread::VisitUrl(const std::string& url, int skip) {
    if (Stopping()) {
        return;
    }
    WriteLog(LineCode::LogAppended, "正在访问链接：" + GbkToUtf8(url), {});
    const int charset = m_task.Info.Charset;
    const std::string page = FetchPage(url, charset, false);
    bool started = false;
    ExtractContext context;
    context.rules = &m_rules;
    context.fetch = [charset](const std::string& link) { return FetchPage(link, charset, false); };
    context.recordStart = [&started] { started = true; };

    std::vector<std::string> fields;
    int pos = 0;
    for (;;) {
        if (!HoldPoint() || m_task.Info.StopFlag.load()) {
            return;
        }
        m_rules.ClearValues();
        started = false;
        pos = ExtractRecord(context, url, page, "0", pos);
        if (pos == 0) {
            // A record that started but failed later still counts, as it always has.
            if (skip == 0 && started) {
                std::lock_guard lock(m_task.Lock);
                StoreRecord(url, false, {});
            }
            return;
        }
        if (skip > 0) {
            --skip; // taken by an earlier run: neither stored nor logged nor counted again
            continue;
        }
        bool complete = true;
        fields.clear();
        for (int i = 0; i < m_rules.Count(); ++i) {
            const RlTNode& node = m_rules.Rule(i).Node();
            if (node.rType != RuleType::Page) {
                complete = complete && !node.value.empty();
                fields.push_back(node.value);
            }
        }
        fields.push_back(Utf8ToGbk(NowText()));
        StoreAndReport(url, complete || !m_task.Info.FullOnly, fields);
    }
}

void TGatherThread::StoreRecord(const std::string& url, bool keep,
                                const std::vector<std::string>& fields) {
    DbTransaction transaction(m_task.Db.Connection());
    m_task.Db.CountVisit(url);
    if (keep) {
        m_task.Db.AppendRecord(fields);
    }
    transaction.Commit();
}

void TGatherThread::StoreAndReport(const std::string& url, bool keep,
                                   const std::vector<std::string>& fields) {
    // Made before the lock is taken: the other workers wait for it.
    const std::string found = "找到记录：" + GbkToUtf8(fields.front());
    std::unique_lock lock(m_task.Lock);
    StoreRecord(url, keep, fields);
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
