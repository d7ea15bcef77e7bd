// Why a run of a task ended, in the words the task log, the task list's tool tip, the
// information page and tarvik-cli give: one sentence that says what happened and what to do.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

class TaskEnd final {
public:
    // Every page of the list was visited to its end and none failed.
    static std::string Finished(std::int64_t pages, std::int64_t records);
    static std::string NoRules();
    // Not one page of the list could be fetched (failed: the pages in the ledger).
    static std::string NothingFetched(const std::string& taskId, std::int64_t failed);
    // The list page was read, and no link was found on it between the two markers.
    static std::string NoLinks(const std::string& listUrl);
    // No record on any of the pages visited. rule: the first rule whose begin marker (or
    // selector: bySelector) was found on none of them, "" when every one was found somewhere.
    static std::string NoRecords(std::int64_t pages, const std::string& rule, bool bySelector);
    static std::string SomeFailed(const std::string& taskId, std::int64_t failed);
    // Pages left that were neither finished nor failed (a worker ended on an error).
    static std::string Unfinished(std::int64_t pagesLeft);
    static std::string StoppedByUser();
    static std::string CreationFailed(const std::string& why);
    // The line of the task log that carries the reason of an end that is not a completion.
    static std::string LogLine(const std::string& reason);
};

} // namespace tarvik
