// A page taken from the list is this process's for the run: keeping it never fails.
#include "ListPageSource.h"

namespace tarvik {

std::optional<TakenPage> ListPageSource::Next(const std::string&) {
    return m_urls.TakeNext();
}

bool ListPageSource::Keep(const std::string&, const std::string&, bool) {
    return true;
}

} // namespace tarvik
