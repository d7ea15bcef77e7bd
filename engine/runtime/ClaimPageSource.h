// The pages of a task on a server: each worker claims one at a time under a lease, so that
// several processes on several machines gather the task together.
#pragma once

#include "PageClaims.h"
#include "PageSource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tarvik {

class ClaimPageSource final : public PageSource {
public:
    // Each worker claims and stores through a server connection of its own to the task's
    // tables (appPath, taskId, databaseUrl as for ResultDatabase); the server's transactions
    // and row locks keep the workers apart, so none waits for another's round trips. task: the
    // task's own connection, which gives the claims back.
    ClaimPageSource(DbConnection& task, std::string appPath, std::string taskId,
                    std::string databaseUrl, std::int32_t leaseSeconds);

    bool SharedStore() const override { return false; }
    ResultDatabase& Store(const std::string& worker) override;
    std::optional<TakenPage> Next(const std::string& worker) override;
    bool MarksDone() const override { return true; }
    // The claim's renewal goes with the batch's statements and the commit, in one round trip;
    // the batch that ends a page also claims the worker's next page, which Next then gives.
    bool Commit(const std::string& worker, const std::string& url, bool done,
                DbTransaction& transaction) override;
    // Also the pages claimed ahead, and ends the workers' connections (their sessions); a
    // worker's next use opens its own again.
    void Release() override;

private:
    struct WorkerStore {
        explicit WorkerStore(const ClaimPageSource& source)
            : db(source.m_appPath, source.m_taskId, source.m_databaseUrl),
              claims(db.Connection(), source.m_leaseSeconds) {}
        ResultDatabase db;
        PageClaims claims;
        std::optional<ClaimedPage> ahead; // claimed with the end of the worker's last page
    };
    // The worker's store, made on its first use.
    WorkerStore& Of(const std::string& worker);
    // "<host>/<pid>/<random>/" then the worker's id: no two workers anywhere share an owner,
    // also when a process id comes again.
    std::string Owner(const std::string& worker) const { return m_process + worker; }

    PageClaims m_claims;
    std::string m_appPath;
    std::string m_taskId;
    std::string m_databaseUrl;
    std::int32_t m_leaseSeconds;
    std::string m_process;
    std::mutex m_storesMutex; // the workers look up their stores at the same time
    std::map<std::string, std::unique_ptr<WorkerStore>> m_stores;
};

} // namespace tarvik
