// The ledger row of a page whose fetch failed now.
#include "FailedFetch.h"

#include "SystemText.h"

namespace tarvik {

FailedPage FailedFetch(const std::string& url, const std::string& reason, std::int64_t tries) {
    FailedPage failed;
    failed.url = url;
    failed.reason = reason;
    failed.tries = tries;
    failed.lastTime = NowText();
    return failed;
}

} // namespace tarvik
