// The pages of a task on a server: each worker claims one at a time under a lease, so that
// several processes on several machines gather the task together.
#pragma once

#include "PageClaims.h"
#include "PageSource.h"

#include <cstdint>
#include <string>

namespace tarvik {

class ClaimPageSource final : public PageSource {
public:
    ClaimPageSource(DbConnection& task, std::int32_t leaseSeconds);

    std::optional<TakenPage> Next(const std::string& worker) override;
    bool MarksDone() const override { return true; }
    bool Keep(const std::string& worker, const std::string& url, bool done) override;
    void Release() override;

private:
    // "<host>/<pid>/<random>/" then the worker's id: no two workers anywhere share an owner,
    // also when a process id comes again.
    std::string Owner(const std::string& worker) const { return m_process + worker; }

    PageClaims m_claims;
    std::string m_process;
};

} // namespace tarvik
