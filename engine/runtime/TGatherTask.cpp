// Running, pausing and stopping one task.
#include "TGatherTask.h"

#include "AppSettings.h"
#include "ClaimPageSource.h"
#include "CodePage.h"
#include "DamagedDatabase.h"
#include "DbError.h"
#include "DbFile.h"
#include "DbTransaction.h"
#include "ErrorText.h"
#include "FailedPages.h"
#include "KnownRecords.h"
#include "LineCodes.h"
#include "PageClaims.h"
#include "ServerSchema.h"
#include "SystemText.h"
#include "TGatherThread.h"
#include "TInitTaskThread.h"
#include "TaskEnd.h"
#include "TaskRunLock.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace tarvik {

namespace {
constexpr const char* KeptFileMessage = "原数据库中的记录保存在：";

// A failed page as the task's information page lists it, as `tarvik-cli failed` does.
std::string FailedPageLine(const FailedPage& page) {
    std::string line = "  " + Gb18030ToUtf8(page.url) + "，" + page.reason + "，共试 " +
                       std::to_string(page.tries) + " 次";
    if (page.IsTaskListPage()) {
        line += "（列表页）";
    } else if (page.IsLinkedPage()) {
        line += "（" + Gb18030ToUtf8(page.listUrl) + " 上的记录的下一级网页）";
    }
    return line;
}

std::string MoreFailuresLine(std::int64_t more, const std::string& taskId) {
    return "  ……另有 " + std::to_string(more) + " 个，见“tarvik-cli failed " + taskId + "”";
}
} // namespace

TGatherTask::TGatherTask(TTaskInfo& info, ProgressChannel& channel, const AppSettings& settings,
                         const std::string& databaseUrl)
    : m_settings(settings), m_databaseUrl(databaseUrl),
      m_shared(info, channel, settings.AppPath(), databaseUrl) {
    info.DbState = DbStates::NotPrepared;
    info.StopFlag.store(false);
}

TGatherTask::~TGatherTask() {
    m_shared.Info.StopFlag.store(true);
    if (m_seeder) {
        m_seeder->Cancel();
    }
    for (auto& thread : m_threads) {
        thread->Gate().Quit();
    }
    m_shared.Channel.WaitUntil([this] {
        return std::all_of(m_threads.begin(), m_threads.end(),
                           [](const auto& thread) { return thread->Finished(); }) &&
               (!m_seeder || m_seeder->Finished());
    });
}

int TGatherTask::WorkerIndex(const std::string& workerId) const {
    for (std::size_t i = 0; i < m_workers.size(); ++i) {
        if (m_workers[i].first == workerId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TGatherTask::RemoveWorker(int index) {
    // No page shows the worker's log any more, and the thread may stay until the next run:
    // its entries (one per record found) go now.
    m_workers[index].second->ReleaseLog();
    m_workers.erase(m_workers.begin() + index);
}

std::size_t TGatherTask::PageCount() {
    return m_shared.Urls.Count();
}

std::size_t TGatherTask::PagesTaken() {
    return m_shared.Urls.TakenCount();
}

const LogBook& TGatherTask::TaskLog() {
    EnsureIntro();
    return m_taskLog;
}

void TGatherTask::EnsureIntro() {
    if (!m_introShown) {
        ShowIntro();
    }
}

void TGatherTask::WriteLog(int code, const std::string& message) {
    const std::string line = ProgressLine(m_shared.Info.Id, "0", code, {});
    if (!message.empty()) {
        if (code == LineCode::LogRestarted) {
            m_introShown = true; // the log starts over: no introduction is wanted first
            m_taskLog.Clear();
        } else {
            EnsureIntro();
        }
        if (code == LineCode::LogCompleted) {
            m_taskLog.ReplaceLastMessage(message);
        } else {
            m_taskLog.AppendNow(message);
        }
    }
    m_shared.Channel.Post(line);
}

void TGatherTask::ShowIntro() {
    const TTaskInfo& info = m_shared.Info;
    m_introShown = true;
    m_taskLog.Clear();
    m_taskLog.Append("任务名称：", info.Name);
    m_taskLog.Append("任务描述：", info.Description);
    m_taskLog.Append("上次执行时间：", info.LastRun);
    std::int64_t failed = 0;
    try {
        // A server's ledger is read when the run prepares; this task's id may name another
        // task's file here.
        failed = m_shared.OnServer ? 0 : FailedPages::CountTask(m_settings.AppPath(), info.Id);
    } catch (const DbError&) {
        failed = 0; // an unreadable result database has no ledger to tell of
    }
    if (!info.EndReason.empty()) {
        m_taskLog.Append("上次结束：", info.EndReason);
    }
    if (failed > 0) {
        m_taskLog.Append("失败的网页：", std::to_string(failed) + " 个");
        try {
            for (const FailedPage& page :
                 FailedPages::ReadTask(m_settings.AppPath(), info.Id, {}, MaxFailureLines)) {
                m_taskLog.Append({}, FailedPageLine(page));
            }
        } catch (const DbError&) {
            // The count was read: the rows are listed by the next run's end.
        }
        if (failed > static_cast<std::int64_t>(MaxFailureLines)) {
            m_taskLog.Append(
                {}, MoreFailuresLine(failed - static_cast<std::int64_t>(MaxFailureLines), info.Id));
        }
    }
}

void TGatherTask::LogFailedPages(const std::vector<FailedPage>& pages, std::int64_t count) {
    std::size_t listed = 0;
    for (const FailedPage& page : pages) {
        if (listed++ == MaxFailureLines) {
            break;
        }
        WriteLog(LineCode::LogAppended, FailedPageLine(page));
    }
    if (count > static_cast<std::int64_t>(MaxFailureLines)) {
        WriteLog(
            LineCode::LogAppended,
            MoreFailuresLine(count - static_cast<std::int64_t>(MaxFailureLines), m_shared.Info.Id));
    }
}

bool TGatherTask::TakeRunLock() {
    if (m_shared.OnServer || m_runLock) {
        return true;
    }
    long holder = 0;
    m_runLock = TaskRunLock::Take(m_shared.Db.Path(), &holder);
    if (m_runLock) {
        return true;
    }
    const std::string& id = m_shared.Info.Id;
    m_refusal =
        "任务 " + id + " 正在由另一个进程运行（进程号 " + std::to_string(holder) + "），已跳过";
    WriteLog(LineCode::LogAppended, m_refusal);
    m_shared.Channel.Post(
        ProgressLine(id, "0", LineCode::RunningElsewhere, std::to_string(holder)));
    return false;
}

bool TGatherTask::KeptDamagedFile() {
    const std::string& path = m_shared.Db.Path();
    std::error_code error;
    if (!std::filesystem::exists(AppSettings::NativePath(path), error) ||
        std::filesystem::file_size(AppSettings::NativePath(path), error) == 0) {
        return false; // nothing there to lose: an empty file is made anew
    }
    const std::string damage = DamagedDatabase::Check(path);
    if (damage.empty()) {
        return false;
    }
    m_shared.Db.Close();
    QuitHeldWorkers(); // they stood in pages of the damaged file
    const std::string kept = DamagedDatabase::KeepAside(path);
    m_damagedMessage = DamagedDatabase::TaskMessage(m_shared.Info.Id, damage, kept);
    std::replace(m_damagedMessage.begin(), m_damagedMessage.end(), '|', '/');
    return true;
}

void TGatherTask::Run() {
    TTaskInfo& info = m_shared.Info;
    info.StopFlag.store(false);
    if (!m_seedingStarted) {
        m_refusal.clear();
        info.EndReason.clear();
    }
    if (!TakeRunLock()) {
        return;
    }
    // The return after the seeding goes on with the log of its start, whose entries keep
    // their times; anything else is a new start.
    const bool afterSeeding =
        std::exchange(m_seedingStarted, false) && info.DbState == DbStates::Created;
    if (!afterSeeding) {
        m_shared.Fault.Clear();
        info.FaultMessage.clear();
        WriteLog(LineCode::LogRestarted, "执行任务：" + info.Name);
        for (const std::string& warning : m_settings.LoadWarnings()) {
            WriteLog(LineCode::LogAppended, "警告：" + warning);
        }
        WriteLog(LineCode::LogAppended, "正在初始化任务 .. ");
        if (info.Rules.Empty()) {
            // Nothing could be cut from any page: no page is fetched.
            m_refusal = TaskEnd::NoRules();
            m_shared.Channel.Post(ProgressLine(info.Id, "0", LineCode::NothingToRun, {}));
            return;
        }
    }
    if (info.DbState <= DbStates::Failed) {
        const int state = PrepareDatabase();
        info.DbState = state;
        if (state == DbStates::Failed && !m_damagedMessage.empty()) {
            const std::string message = std::exchange(m_damagedMessage, {});
            m_refusal = message;
            WriteLog(LineCode::LogAppended, message);
            m_shared.Channel.Post(
                ProgressLine(info.Id, "0", LineCode::Progress, ResultDatabase::NoProgress));
            m_shared.Channel.Post(ProgressLine(info.Id, "0", LineCode::RecordCount, "0"));
            info.RecordCount.store(0);
            m_shared.Channel.Post(ProgressLine(info.Id, "0", LineCode::DatabaseDamaged, message));
            return;
        }
        if (state == DbStates::Failed) {
            m_refusal = TaskEnd::CreationFailed(
                m_creationError.empty() ? "原因不明，请检查 data 文件夹" : m_creationError);
            WriteLog(LineCode::CreationFailed, {});
            return;
        }
        if (state == DbStates::Created) {
            SeedUrls();
            m_seedingStarted = true;
            return;
        }
    }
    if (m_shared.Fault.Raised() || !Writable()) {
        // The seeding met a full or read-only disk (the next start makes the database anew), or
        // the database cannot be written: no page is fetched.
        info.DbState = DbStates::NotPrepared;
        WriteLog(LineCode::CreationFailed, {});
        return;
    }
    WriteLog(LineCode::LogCompleted, "正在初始化任务 .. 完成！");
    if (afterSeeding && m_seeder) {
        for (const std::string& line : m_seeder->FailureLines()) {
            WriteLog(LineCode::LogAppended, line);
        }
    }
    if (m_seedingLocked) {
        EndServerSeeding();
    }
    if (!m_keptFile.empty()) {
        // Written here: the log of the run starts over once the new database is seeded.
        WriteLog(LineCode::LogAppended,
                 KeptFileMessage + std::filesystem::path(m_keptFile).filename().string());
        m_keptFile.clear();
    }
    WriteLog(LineCode::LogAppended, "正在启动线程 ..");
    StartWorkers();
    WriteLog(LineCode::LogCompleted, "正在启动线程 .. 成功！");
    WriteLog(LineCode::LogAppended, "正在执行搜集任务 ..");
    for (const auto& [id, worker] : m_workers) {
        worker->Gate().Release();
    }
    info.Status = TaskStatus::Running;
}

FetchSettings TGatherTask::TaskFetchSettings() const {
    return m_shared.Info.LoadSettings(m_settings.SiteSettings());
}

void TGatherTask::QuitHeldWorkers() {
    for (const auto& [id, worker] : m_workers) {
        worker->Gate().Quit();
    }
    m_workers.clear();
}

int TGatherTask::PrepareDatabase() {
    TTaskInfo& info = m_shared.Info;
    ReapThreads();
    // The texts an earlier seeding kept belong to the page list read or seeded anew: a page
    // taken from now on is cut from what this preparation's seeding keeps, or fetched.
    m_shared.Kept.Clear();
    m_shared.PagesServed.store(0);
    m_shared.PagesFetched.store(0);
    m_shared.Update = false;
    m_creationError.clear();
    m_retryListRow = 0;
    {
        std::lock_guard lock(m_shared.MarkersMutex);
        m_shared.MarkersSeen.clear();
        m_shared.PagesWithoutRecords = 0;
    }
    if (m_shared.OnServer) {
        return PrepareServer();
    }
    if (KeptDamagedFile()) {
        return DbStates::Failed;
    }
    const bool restarting = std::exchange(info.Restarting, false);
    if (info.RetryFailed && !DbFile::Exists(m_shared.Db.Path())) {
        // A task that never ran has no failed pages: its retry visits nothing.
        QuitHeldWorkers();
        std::lock_guard lock(m_shared.Lock);
        m_shared.Urls.Clear();
        m_shared.Ledger.clear();
        m_shared.HasFailures.store(false);
        return DbStates::Reused;
    }
    if (!info.RetryFailed && !restarting && UpdateWanted()) {
        return PrepareUpdate();
    }
    if (info.Progress != ResultDatabase::NoProgress || info.RetryFailed) {
        try {
            KnownRecords::EnsureTables(m_shared.Db.Connection());
            const std::vector<UrlRow> rows = m_shared.Db.ReadUrls();
            const std::vector<FailedPage> ledger = FailedPages::Read(m_shared.Db.Connection());
            if (info.RetryFailed) {
                // Only the ledger's pages are visited: what a paused worker held is left to
                // the next ordinary run.
                QuitHeldWorkers();
            }
            std::lock_guard lock(m_shared.Lock);
            info.VisitedTotal.store(0);
            info.ExpectedTotal.store(0);
            m_shared.Urls.Clear();
            m_shared.Ledger.clear();
            m_shared.HasFailures.store(!ledger.empty());
            std::map<std::string, std::int32_t> visits;
            for (const UrlRow& row : rows) {
                if (!info.RetryFailed) {
                    m_shared.Urls.Append(row.aCount == row.vCount,
                                         static_cast<std::int32_t>(row.vCount), row.url);
                }
                visits[row.url] = static_cast<std::int32_t>(row.vCount);
                info.ExpectedTotal +=
                    static_cast<std::int32_t>(std::max<std::int64_t>(row.aCount, 0));
                info.VisitedTotal += static_cast<std::int32_t>(row.vCount);
            }
            for (const FailedPage& page : ledger) {
                if (info.RetryFailed && page.IsTaskListPage()) {
                    m_retryListRow = page.row; // the seeding reads it again and lists its links
                } else if (info.RetryFailed) {
                    // A list page's records already counted are skipped, so that a retry cut
                    // short and begun again stores each of them once.
                    const std::int32_t skip = page.IsLinkedPage() ? 0 : visits[page.url];
                    m_shared.Urls.Append(false, skip, page.url, page.row);
                    m_shared.Ledger.emplace(page.row, page);
                }
            }
            return m_retryListRow != 0 ? DbStates::Created : DbStates::Reused;
        } catch (const DbError& error) {
            // A result database that cannot be read back cannot be resumed either; when it is
            // damaged in a way the first look missed, it is kept aside and said.
            m_shared.Fault.Note(error);
            m_shared.Db.Close();
            KeptDamagedFile();
            return DbStates::Failed;
        }
    }
    m_shared.Db.Close();
    bool created = false;
    try {
        created = ResultDatabase::Create(m_settings.AppPath(), info.Id, info.Rules, &m_keptFile,
                                         &m_creationError);
        if (created) { // the template holds the page list only
            KnownRecords::EnsureTables(m_shared.Db.Connection());
        }
    } catch (const DbError& error) {
        m_shared.Fault.Note(error);
        m_creationError = WithDetail("数据库出错", error.what());
        created = false;
    } catch (const std::exception& error) {
        m_creationError = WithDetail("数据库出错", error.what());
        created = false;
    }
    if (!created) {
        NoteFolderFault();
        m_shared.Db.Close();
        return DbStates::Failed;
    }
    // Workers held by an earlier pause belong to the replaced file: one of them may stand in
    // the middle of a page that the new page list offers again. They end without a word.
    QuitHeldWorkers();
    if (info.Update) {
        return PrepareUpdate(); // nothing was gathered before: every record is new
    }
    std::lock_guard lock(m_shared.Lock);
    m_shared.Urls.Clear();
    m_shared.HasFailures.store(false); // the new file has no ledger
    return DbStates::Created;
}

int TGatherTask::PrepareServer() {
    TTaskInfo& info = m_shared.Info;
    info.Restarting = false;
    try {
        DbConnection& connection = m_shared.Db.Connection();
        PageClaims::Lock(connection, info.Id); // waits while another process seeds the task
        m_seedingLocked = true;
        if (connection.ColumnNames("data").empty()) {
            ServerSchema::CreateTaskTables(connection, m_settings.AppPath(),
                                           ResultDatabase::CreationStatement(info.Rules));
        }
        PageClaims::EnsureColumns(connection);
        KnownRecords::EnsureTables(connection);
        const bool seeded = PageClaims::Seeded(connection);
        std::vector<UrlRow> rows;
        if (seeded) {
            rows = m_shared.Db.ReadUrls();
            PageClaims::Unlock(connection, info.Id);
            m_seedingLocked = false;
        } else {
            PageClaims::Unseed(connection); // the pages of a seeding whose process died
            QuitHeldWorkers();
        }
        const bool failures = !FailedPages::Read(connection).empty();
        std::lock_guard lock(m_shared.Lock);
        m_shared.Pages = std::make_unique<ClaimPageSource>(
            connection, m_settings.AppPath(), info.Id, m_databaseUrl, m_settings.LeaseSeconds());
        m_shared.Urls.Clear();
        m_shared.Ledger.clear();
        m_shared.HasFailures.store(failures);
        info.VisitedTotal.store(0);
        info.ExpectedTotal.store(0);
        for (const UrlRow& row : rows) {
            info.ExpectedTotal += static_cast<std::int32_t>(std::max<std::int64_t>(row.aCount, 0));
            info.VisitedTotal += static_cast<std::int32_t>(row.vCount);
        }
        return seeded ? DbStates::Reused : DbStates::Created;
    } catch (const DbError&) {
        m_shared.Db.Close(); // ends the session and with it the task's lock
        m_seedingLocked = false;
        return DbStates::Failed;
    }
}

void TGatherTask::EndServerSeeding() {
    m_seedingLocked = false;
    try {
        DbConnection& connection = m_shared.Db.Connection();
        PageClaims::MarkSeeded(connection);
        PageClaims::Unlock(connection, m_shared.Info.Id);
    } catch (const DbError&) {
        m_shared.Db.Close(); // the session's end releases the lock; the next run seeds again
    }
}

void TGatherTask::ReleasePages() {
    try {
        m_shared.Pages->Release();
    } catch (const DbError&) {
        // The claims run out by themselves when their lease ends.
    }
}

bool TGatherTask::Writable() {
    if (m_shared.OnServer) {
        return true;
    }
    try {
        // A file or folder that cannot be written is found before any page is fetched: one
        // page changed in memory (the header's user version set to itself) and rolled back,
        // so that nothing reaches the disk.
        DbConnection& connection = m_shared.Db.Connection();
        DbTransaction probe(connection);
        const std::int64_t version = connection.OpenQuery("PRAGMA user_version")->Field(0).AsInt();
        connection.Execute("PRAGMA user_version = " + std::to_string(version));
    } catch (const DbError& error) {
        if (m_shared.Fault.Note(error)) {
            m_shared.Db.Close();
            return false;
        }
        // Anything else is met again, and said, by the workers.
    }
    return true;
}

void TGatherTask::NoteFolderFault() {
    if (m_shared.Fault.Raised()) {
        return;
    }
    const std::string folder =
        std::filesystem::path(AppSettings::NativePath(m_shared.Db.Path())).parent_path().string();
    const StorageFaultKind kind = StorageFault::OfFolder(folder);
    if (kind != StorageFaultKind::None) {
        m_shared.Fault.Note(kind, folder, {});
    }
}

bool TGatherTask::UpdateWanted() {
    if (!DbFile::Exists(m_shared.Db.Path())) {
        return false;
    }
    try {
        DbConnection& connection = m_shared.Db.Connection();
        return !connection.ColumnNames("data").empty() &&
               (m_shared.Info.Update || KnownRecords::UpdatePending(connection));
    } catch (const DbError&) {
        m_shared.Db.Close();
        return false; // not readable: an ordinary preparation decides
    }
}

int TGatherTask::PrepareUpdate() {
    TTaskInfo& info = m_shared.Info;
    // Workers held by an earlier pause stand in pages of the list that is seeded anew.
    QuitHeldWorkers();
    bool failures = false;
    try {
        DbConnection& connection = m_shared.Db.Connection();
        m_shared.Known.BeginUpdate(connection, KnownRecords::KeyField(info.Rules), NowText());
        failures = !FailedPages::Read(connection).empty();
    } catch (const DbError&) {
        m_shared.Db.Close();
        return DbStates::Failed;
    }
    info.Update = true;
    m_shared.Update = true;
    m_shared.NewRecords.store(0);
    m_shared.SkippedRecords.store(0);
    std::lock_guard lock(m_shared.Lock);
    m_shared.Urls.Clear();
    m_shared.Ledger.clear();
    m_shared.HasFailures.store(failures);
    info.VisitedTotal.store(0);
    info.ExpectedTotal.store(0);
    return DbStates::Created;
}

bool TGatherTask::EveryPageTaken() {
    return m_shared.Urls.EveryPageTaken();
}

void TGatherTask::EndUpdate() {
    try {
        KnownRecords::EndUpdate(m_shared.Db.Connection());
    } catch (const DbError&) {
        // The mark stays: the next start goes on as an update, which stores nothing twice.
    }
    m_shared.Update = false;
    m_shared.Info.Update = false;
}

void TGatherTask::SeedUrls() {
    const TTaskInfo& info = m_shared.Info;
    RecordCounter counter(info.RecordSelType, info.RecordSelector, info.Rules);
    if (m_seeder) {
        // An earlier seeding thread may still wait for its completion line to be handled.
        m_shared.Channel.WaitUntil([this] { return m_seeder->Finished(); });
    }
    m_seeder = std::make_unique<TInitTaskThread>(m_shared, std::move(counter), TaskFetchSettings(),
                                                 m_settings.MaxTaskThreads());
    m_seeder->RetryListPage(std::exchange(m_retryListRow, 0));
    m_seeder->Start();
}

void TGatherTask::StartWorkers() {
    ReapThreads();
    const std::int32_t count = m_settings.MaxTaskThreads();
    const FetchSettings fetch = TaskFetchSettings();
    for (std::int32_t i = 0; i < count; ++i) {
        auto worker = std::make_unique<TGatherThread>(m_shared, m_shared.Info.Rules.Clone(), fetch);
        const std::string id = worker->ThreadId();
        m_workers.emplace_back(id, worker.get());
        m_threads.push_back(std::move(worker));
        m_shared.Channel.Post(ProgressLine(m_shared.Info.Id, id, LineCode::WorkerCreated, {}));
    }
}

void TGatherTask::Pause() {
    m_pausing = true;
    m_seedingStarted = false; // the next run starts over, with its own log
    for (const auto& [id, worker] : m_workers) {
        worker->Gate().Hold();
    }
    if (m_seeder) {
        m_seeder->Cancel();
    }
    if (m_shared.Info.Status == TaskStatus::Running ||
        m_shared.Info.Status == TaskStatus::Waiting) {
        m_shared.Info.EndReason = TaskEnd::StoppedByUser(); // an end that came before stays
    }
    m_shared.Info.Status = TaskStatus::Stopped;
    WriteLog(LineCode::LogAppended, "暂停任务！");
    WaitUntilQuiet();
    ReleasePages();
    m_seedingLocked = false; // the close below ends the session that held the lock
    if (m_seeder && m_seeder->Cancelled()) {
        // The page list is incomplete: the next run makes and seeds a new database. Nothing
        // was gathered into this one yet.
        m_shared.Info.DbState = DbStates::NotPrepared;
    }
    m_shared.Db.Close();
    m_runLock.reset();
    m_pausing = false;
}

void TGatherTask::Stop() {
    TTaskInfo& info = m_shared.Info;
    info.StopFlag.store(true);
    for (const auto& [id, worker] : m_workers) {
        worker->Gate().Release();
    }
    if (m_seeder) {
        m_seeder->Cancel();
    }
    WaitUntilQuiet();
    // The end is decided from the page list and the ledger, read before the database closes.
    const bool prepared = m_refusal.empty() && info.DbState > DbStates::Failed;
    std::int64_t failed = 0;
    std::vector<FailedPage> ledger;
    ResultDatabase::PageFigures figures;
    bool figuresRead = false;
    if (prepared) {
        try {
            if (m_shared.HasFailures.load()) {
                failed = FailedPages::Count(m_shared.Db.Connection());
                ledger = FailedPages::Read(m_shared.Db.Connection(), MaxFailureLines);
            }
            figures = ResultDatabase::FiguresOf(m_shared.Db.Connection());
            figuresRead = true;
        } catch (const DbError&) {
            // What is told; the ledger and the pages themselves are what was stored.
        }
    }
    try {
        if (m_refusal.empty()) {              // a refused run wrote nothing
            m_shared.Db.Connection().Flush(); // what was committed is on the disk, or said not
        }
    } catch (const DbError& error) {
        m_shared.Fault.Note(error);
    }
    const bool faulted = m_shared.Fault.Raised();
    const bool updated = m_shared.Update;
    if (updated && EveryPageTaken() && !faulted) {
        EndUpdate(); // else workers ended early: the next start goes on as an update
    }
    if (m_shared.OnServer) {
        ReleasePages(); // a worker ended by an error leaves its page to the others at once
        m_seedingLocked = false;
        try {
            // Other processes gathered too: the task is finished when the server says so.
            info.Progress = ResultDatabase::ProgressText(m_shared.Db.Connection());
        } catch (const DbError&) {
            // The figures of this process stand.
        }
    }
    m_shared.Db.Close();
    m_runLock.reset();
    if (info.RetryFailed) {
        // The retry is over: the next start reads the whole page list again.
        info.RetryFailed = false;
        info.DbState = DbStates::NotPrepared;
    }
    if (failed > 0) {
        WriteLog(LineCode::LogAppended,
                 "失败的网页：" + std::to_string(failed) + " 个（可用“重试失败的网页”再试）");
        LogFailedPages(ledger, failed);
    }
    LogPageSources();
    if (m_shared.OnServer || EveryPageTaken()) {
        m_shared.Kept.Clear(); // no worker of this process takes a page of the list any more
    }
    // Finished when every page of the list was visited to its end, none is left in the ledger
    // and a record was stored; a server says so through its progress, which counts the other
    // processes' pages.
    const bool complete =
        !faulted && prepared &&
        (m_shared.OnServer ? info.Progress == ResultDatabase::Complete
                           : figuresRead && figures.pages > 0 && figures.pagesLeft == 0 &&
                                 failed == 0 && EveryPageTaken() && info.RecordCount.load() > 0);
    if (figuresRead && !m_shared.OnServer) {
        info.Progress = ResultDatabase::ProgressText(
            static_cast<double>(figures.expected), static_cast<double>(figures.visited), complete);
    }
    if (figuresRead || m_shared.OnServer) {
        // The workers' lines never say "100.00": the row takes the end's figure from here.
        m_shared.Channel.Post(ProgressLine(info.Id, "0", LineCode::Progress, info.Progress));
    }
    info.EndReason = EndReasonOf(faulted, complete, figures, figuresRead, ledger, failed);
    if (faulted) {
        // Paused, not finished: the pages taken but not committed are read back from the
        // database at the next start, which goes on from there.
        info.Status = TaskStatus::Stopped;
        info.DbState = DbStates::NotPrepared;
        info.FaultMessage = m_shared.Fault.Message();
        info.EndReason = info.FaultMessage;
        WriteLog(LineCode::LogAppended, info.FaultMessage);
        WriteLog(LineCode::TaskFault, {});
    } else if (complete) {
        info.Status = TaskStatus::Finished;
        WriteLog(LineCode::LogAppended, "任务完成！");
    } else {
        info.Status = TaskStatus::Stopped;
        WriteLog(LineCode::LogAppended, "任务终止！");
        WriteLog(LineCode::LogAppended, TaskEnd::LogLine(info.EndReason));
    }
    if (updated) {
        WriteLog(LineCode::LogAppended,
                 "新增记录：" + std::to_string(m_shared.NewRecords.load()) + " 条，跳过重复：" +
                     std::to_string(m_shared.SkippedRecords.load()) + " 条。");
    }
}

std::string TGatherTask::EndReasonOf(bool faulted, bool complete,
                                     const ResultDatabase::PageFigures& figures, bool figuresRead,
                                     const std::vector<FailedPage>& ledger, std::int64_t failed) {
    const TTaskInfo& info = m_shared.Info;
    if (faulted) {
        return m_shared.Fault.Message();
    }
    if (!m_refusal.empty()) {
        return m_refusal;
    }
    if (complete) {
        return TaskEnd::Finished(figures.pages, info.RecordCount.load());
    }
    if (m_shared.OnServer || !figuresRead) {
        return failed > 0 ? TaskEnd::SomeFailed(info.Id, failed) : TaskEnd::Unfinished(0);
    }
    const bool listPageFailed = std::ranges::any_of(ledger, &FailedPage::IsTaskListPage);
    if (figures.pages == 0) {
        return listPageFailed ? TaskEnd::NothingFetched(info.Id, failed)
                              : TaskEnd::NoLinks(Gb18030ToUtf8(info.Url));
    }
    // With nothing found no record reached a linked page: every ledger row is a page of the list.
    if (figures.visited == 0 && failed >= figures.pages) {
        return TaskEnd::NothingFetched(info.Id, failed);
    }
    if (info.RecordCount.load() == 0) {
        bool bySelector = false;
        const std::string rule = UnseenRule(bySelector);
        return TaskEnd::NoRecords(figures.pages, rule, bySelector);
    }
    if (failed > 0) {
        return TaskEnd::SomeFailed(info.Id, failed);
    }
    return TaskEnd::Unfinished(figures.pagesLeft);
}

std::string TGatherTask::UnseenRule(bool& bySelector) {
    std::vector<bool> seen;
    {
        std::lock_guard lock(m_shared.MarkersMutex);
        seen = m_shared.MarkersSeen;
    }
    const RuleList& rules = m_shared.Info.Rules;
    std::size_t index = 0;
    for (int i = 0; i < rules.Count(); ++i) {
        const RlTNode& node = rules.Rule(i).Node();
        if (node.fid != "0" || node.rType == RuleType::Fixed) {
            continue;
        }
        if (index >= seen.size() || !seen[index]) {
            bySelector = node.rlSelType != 0;
            return Gb18030ToUtf8(node.rName);
        }
        ++index;
    }
    return {};
}

void TGatherTask::LogPageSources() {
    const std::int64_t served = m_shared.PagesServed.load();
    const std::int64_t fetched = m_shared.PagesFetched.load();
    if (served + fetched > 0) {
        WriteLog(LineCode::LogAppended, "沿用计数时获取的网页：" + std::to_string(served) +
                                            " 个，重新获取的网页：" + std::to_string(fetched) +
                                            " 个");
    }
}

void TGatherTask::WaitUntilQuiet() {
    m_shared.Channel.WaitUntil([this] {
        return std::all_of(m_threads.begin(), m_threads.end(),
                           [](const auto& thread) { return thread->Gate().Quiet(); }) &&
               (!m_seeder || m_seeder->DoneWithTask());
    });
}

void TGatherTask::ReapThreads() {
    if (m_seeder && m_seeder->Finished()) {
        m_seeder.reset();
    }
    std::erase_if(m_threads, [this](const std::unique_ptr<TGatherThread>& thread) {
        return thread->Finished() && WorkerIndex(thread->ThreadId()) < 0;
    });
}

} // namespace tarvik
