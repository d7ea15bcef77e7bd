// The run-time record of one task: its definition as loaded from the main database, its live
// counters and its run state.
#pragma once

#include "FetchSettings.h"
#include "Rule.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

// Task states; the same numbers index the task list's pictures.
namespace TaskStatus {
constexpr int Running = 0;
constexpr int Stopped = 1;
constexpr int Finished = 2;
constexpr int Waiting = 3;
} // namespace TaskStatus

// Preparation of the result database in this run of the program.
namespace DbStates {
constexpr int NotPrepared = -1;
constexpr int Failed = 0;
constexpr int Created = 1; // new database made, seeding started
constexpr int Reused = 2;
} // namespace DbStates

// Texts are engine texts (GBK) where they reach pages and rules (Url, StartValue, EndValue,
// Rules) and UTF-8 where they are only shown (Name, Description, LastRun, Progress, Elapsed).
// The counters are raised by workers under the task's lock and read by the owning thread.
struct TTaskInfo {
    std::string Id;
    std::string Name;
    int Status = TaskStatus::Stopped;
    std::atomic<std::int32_t> RecordCount{0};
    std::atomic<std::int32_t> VisitedTotal{0};
    std::atomic<std::int32_t> ExpectedTotal{0};
    std::atomic<bool> StopFlag{false};
    std::string Progress = "0.0";
    std::string Elapsed = "0:0:0";
    std::string LastRun;
    std::string Url;
    std::string StartValue;
    std::string EndValue;
    std::string Description;
    bool FullOnly = false;
    int Charset = 0;
    // Extra request header lines of the task (its `headers` setting), in the engine's code page.
    std::vector<std::string> Headers;
    // The pages are rendered in the browser (its `render` setting is 1).
    bool Render = false;
    // Rendered pages are ready once their document holds this text (`wait_for`, engine text).
    std::string WaitFor;
    // The record selector (`record_sel_type`, `record_selector`): each element it matches is one
    // record; type 0 means none. Engine text.
    int RecordSelType = 0;
    std::string RecordSelector;
    RuleList Rules;
    int DbState = DbStates::NotPrepared;
    // The next preparation visits only the pages of the failed-page ledger.
    bool RetryFailed = false;
    // The next preparation begins an update: the list pages are seeded and visited again and
    // only records not yet stored are stored.
    bool Update = false;
    // The next preparation makes a new result database, also over an update left unfinished.
    bool Restarting = false;
    // What stopped the last run on a storage fault, for the user ("" when it did not).
    std::string FaultMessage;
    // Why the last run ended (TaskEnd), UTF-8; "" while it runs and before any end is known.
    // Kept in the main database's taskopts ("end_reason") so that it outlives the program.
    std::string EndReason;

    // How the task's pages are loaded: the site settings with the task's own request headers,
    // loading mode and wait_for text.
    FetchSettings LoadSettings(const FetchSettings& site) const;
    // What restarting resets before the task starts again: its counters, and its result
    // database, which the next start makes anew.
    void ResetForRestart();
    // What "retry the failed pages" sets before the task starts: the next preparation reads
    // the result database again and offers only the ledger's pages.
    void PrepareRetryOfFailedPages();
    // What "增量更新" sets before the task starts.
    void PrepareUpdate();
};

} // namespace tarvik
