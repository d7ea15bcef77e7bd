// The run-time record of one task.
#include "TTaskInfo.h"

namespace tarvik {

// Starts from a copy of the site settings and overwrites only the request headers, render and
// waitFor, so every other field keeps the site's value.
FetchSettings TTaskInfo::LoadSettings(const FetchSettings& site) const {
    FetchSettings settings = site;
    settings.headers = Headers;
    settings.render = Render;
    settings.waitFor = WaitFor;
    return settings;
}

void TTaskInfo::ResetForRestart() {
    RecordCount.store(0);
    Progress = "0.0";
    DbState = DbStates::NotPrepared;
    Update = false;
    Restarting = true;
}

// Leaves Update and Restarting as they stand, unlike PrepareUpdate, which clears both RetryFailed
// and Restarting.
void TTaskInfo::PrepareRetryOfFailedPages() {
    RetryFailed = true;
    DbState = DbStates::NotPrepared;
}

void TTaskInfo::PrepareUpdate() {
    Update = true;
    RetryFailed = false;
    Restarting = false;
    DbState = DbStates::NotPrepared;
}

} // namespace tarvik
