// A claimed page resumes after the records already stored from it; a claim that ran out and
// went to another worker makes this worker's next batch of it roll back.
#include "ClaimPageSource.h"

#include "DbError.h"

#include <unistd.h>

#include <array>
#include <random>
#include <utility>

namespace tarvik {
namespace {

constexpr std::size_t HostNameSize = 256;

std::string ProcessName() {
    std::array<char, HostNameSize> host{};
    ::gethostname(host.data(), host.size() - 1);
    std::random_device random;
    return std::string(host.data()) + "/" + std::to_string(::getpid()) + "/" +
           std::to_string(random()) + "/";
}

} // namespace

ClaimPageSource::ClaimPageSource(DbConnection& task, std::string appPath, std::string taskId,
                                 std::string databaseUrl, std::int32_t leaseSeconds)
    : m_claims(task, leaseSeconds), m_appPath(std::move(appPath)), m_taskId(std::move(taskId)),
      m_databaseUrl(std::move(databaseUrl)), m_leaseSeconds(leaseSeconds),
      m_process(ProcessName()) {}

ClaimPageSource::WorkerStore& ClaimPageSource::Of(const std::string& worker) {
    std::lock_guard lock(m_storesMutex);
    std::unique_ptr<WorkerStore>& store = m_stores[worker];
    if (!store) {
        store = std::make_unique<WorkerStore>(*this);
    }
    return *store;
}

ResultDatabase& ClaimPageSource::Store(const std::string& worker) {
    return Of(worker).db;
}

std::optional<TakenPage> ClaimPageSource::Next(const std::string& worker) {
    WorkerStore& store = Of(worker);
    std::optional<ClaimedPage> page = std::exchange(store.ahead, std::nullopt);
    if (!page) {
        page = store.claims.Claim(Owner(worker));
    }
    if (!page) {
        return std::nullopt;
    }
    return TakenPage{static_cast<std::int32_t>(page->visited), std::move(page->url), 0};
}

bool ClaimPageSource::Commit(const std::string& worker, const std::string& url, bool done,
                             DbTransaction& transaction) {
    WorkerStore& store = Of(worker);
    PageClaims& claims = store.claims;
    claims.Renew(Owner(worker), url, done);
    if (done) {
        claims.ClaimWith(Owner(worker),
                         [&store](ClaimedPage page) { store.ahead = std::move(page); });
    }
    try {
        transaction.Commit();
        return true;
    } catch (const DbError&) {
        if (claims.Holds(Owner(worker), url)) {
            throw; // the batch failed on its own
        }
        return false; // the renewal found the claim gone, which rolled the batch back
    }
}

void ClaimPageSource::Release() {
    {
        std::lock_guard lock(m_storesMutex);
        for (const auto& [worker, store] : m_stores) {
            store->ahead.reset();
            store->db.Close();
        }
    }
    m_claims.Release(m_process);
}

} // namespace tarvik
