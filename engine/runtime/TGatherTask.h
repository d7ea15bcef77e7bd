// The gather task: owns what one task's run needs (result database, lock, page list, workers,
// log) and runs, pauses and stops it on the owning thread, reporting on the channel.
#pragma once

#include "FailedPages.h"
#include "FetchSettings.h"
#include "LogBook.h"
#include "TaskShared.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

class AppSettings;
class TGatherThread;
class TInitTaskThread;
class TaskRunLock;

class TGatherTask final {
public:
    using WorkerItem = std::pair<std::string, TGatherThread*>; // thread id, worker

    // Sets DbState to -1 and StopFlag to false. Nothing is opened yet and the log is empty: the
    // introduction comes when the log is first read or written (ShowIntro), so that a task that
    // is only listed reads neither its result database nor keeps a log.
    // databaseUrl: the server holding the task's tables, "" for its result file.
    TGatherTask(TTaskInfo& info, ProgressChannel& channel, const AppSettings& settings,
                const std::string& databaseUrl = {});
    // Ends every thread of the task quietly, handling lines while it waits for them.
    ~TGatherTask();
    TGatherTask(const TGatherTask&) = delete;
    TGatherTask& operator=(const TGatherTask&) = delete;

    TTaskInfo& Info() { return m_shared.Info; }
    // The texts the seeding keeps for the workers.
    KeptPages& KeptTexts() { return m_shared.Kept; }
    // The task's log, beginning with the introduction.
    const LogBook& TaskLog();
    // The log as it stands, without making the introduction.
    const LogBook& KeptLog() const { return m_taskLog; }
    const std::vector<WorkerItem>& Workers() const { return m_workers; }
    // The worker's index in Workers, or -1.
    int WorkerIndex(const std::string& workerId) const;
    void RemoveWorker(int index);
    // A pause is waiting for the workers to reach their hold points.
    bool Pausing() const { return m_pausing; }
    // Pages of the task in the current page list.
    std::size_t PageCount();
    // Pages of the current page list taken by a worker, in this run or an earlier one.
    std::size_t PagesTaken();

    void Run();
    void Pause();
    void Stop();
    // Starts the log over with the task's name, description, last run and failed pages.
    void ShowIntro();
    void WriteLog(int code, const std::string& message);
    // Lines of failed pages the task log lists at most, the rest said by one line more.
    static constexpr std::size_t MaxFailureLines = 100;
    int PrepareDatabase();
    void SeedUrls();
    void StartWorkers();

private:
    // Waits, handling lines, until no thread of the task touches its database.
    void WaitUntilQuiet();
    // Makes the introduction unless the log has been read or written before.
    void EnsureIntro();
    // Frees the seeding thread and the workers whose threads have returned.
    void ReapThreads();
    // Ends the workers an earlier pause holds, without a word.
    void QuitHeldWorkers();
    // The preparation on a server: under the task's lock there, the tables made when missing
    // and the page list seeded by one process only (Created, the lock kept until the seeding
    // ends), else Reused with the workers claiming pages.
    int PrepareServer();
    // Marks the seeding done on the server and lets the processes waiting for it go on.
    void EndServerSeeding();
    // Gives this process's claimed pages back to the others (a failure lets them run out).
    void ReleasePages();
    // Changes the result file in a transaction that is rolled back: false, with the fault
    // noted, when its disk refuses (a read-only file or folder); true on a server.
    bool Writable();
    // After a failed creation: notes a full or read-only data folder as the run's fault.
    void NoteFolderFault();
    // The result database holds gathered records and an update was asked for or is under way.
    bool UpdateWanted();
    // Begins an update on the result database: its page list is seeded again.
    int PrepareUpdate();
    // Ends an update: its mark leaves the result database.
    void EndUpdate();
    // No page of the page list is left to visit.
    bool EveryPageTaken();
    // Logs how many pages of the list the workers cut from the texts the seeding kept, and how
    // many they fetched.
    void LogPageSources();
    // The options' site settings with the task's own request headers and loading mode.
    FetchSettings TaskFetchSettings() const;
    // Takes the task's run lock for this run unless held already (a file only: on a server the
    // page claims share the work); false, with the refusal posted, when another process runs
    // the task.
    bool TakeRunLock();
    // A result file that is damaged is renamed aside before anything touches it, and the run
    // refused with what to do; true when that happened.
    bool KeptDamagedFile();
    // Lists the failed pages in the task log (at most MaxFailureLines), so that their reasons
    // stay readable when the workers' pages have gone.
    void LogFailedPages(const std::vector<FailedPage>& pages, std::int64_t count);
    // Why the run that stops now ended (TaskEnd); complete tells whether it finished.
    std::string EndReasonOf(bool faulted, bool complete, const ResultDatabase::PageFigures& figures,
                            bool figuresRead, const std::vector<FailedPage>& ledger,
                            std::int64_t failed);
    // The rule a run that found nothing names: the first top-level rule whose begin marker
    // (or selector) no page showed; "" when every one was found somewhere.
    std::string UnseenRule(bool& bySelector);

    const AppSettings& m_settings;
    const std::string m_databaseUrl;
    TaskShared m_shared;
    LogBook m_taskLog;
    bool m_introShown = false;
    std::vector<WorkerItem> m_workers;
    std::vector<std::unique_ptr<TGatherThread>> m_threads;
    std::unique_ptr<TInitTaskThread> m_seeder;
    bool m_pausing = false;
    bool m_seedingStarted = false; // the next Run is the return after this run's seeding
    bool m_seedingLocked = false;  // this process holds the server's task lock while it seeds
    // The file that holds the records of a replaced database, until the run's log names it.
    std::string m_keptFile;
    // Held from Run until Pause or Stop: no other process gathers into the file meanwhile.
    std::unique_ptr<TaskRunLock> m_runLock;
    // The refusal of a damaged result database, posted by Run instead of a creation failure.
    std::string m_damagedMessage;
    // Why the last creation of the result database failed ("" when not known).
    std::string m_creationError;
    // A run refused before it gathered (no rules, no database, another process): the reason
    // its Stop gives.
    std::string m_refusal;
    // In a retry: the ledger row of the list page that the page list is made from again.
    std::int64_t m_retryListRow = 0;
};

} // namespace tarvik
