// The ledger row of a page whose fetch failed now.
#pragma once

#include "FailedPages.h"

#include <cstdint>
#include <string>

namespace tarvik {

FailedPage FailedFetch(const std::string& url, const std::string& reason, std::int64_t tries);

} // namespace tarvik
