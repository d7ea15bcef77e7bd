// A claimed page resumes after the records already stored from it; a claim that ran out and
// went to another worker makes this worker's next batch of it roll back.
#include "ClaimPageSource.h"

#include <unistd.h>

#include <array>
#include <random>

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

ClaimPageSource::ClaimPageSource(DbConnection& task, std::int32_t leaseSeconds)
    : m_claims(task, leaseSeconds), m_process(ProcessName()) {}

std::optional<TakenPage> ClaimPageSource::Next(const std::string& worker) {
    std::optional<ClaimedPage> page = m_claims.Claim(Owner(worker));
    if (!page) {
        return std::nullopt;
    }
    return TakenPage{static_cast<std::int32_t>(page->visited), std::move(page->url), 0};
}

bool ClaimPageSource::Keep(const std::string& worker, const std::string& url, bool done) {
    return m_claims.Renew(Owner(worker), url, done);
}

void ClaimPageSource::Release() {
    m_claims.Release(m_process);
}

} // namespace tarvik
