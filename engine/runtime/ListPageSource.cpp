// A page taken from the list is this process's for the run: its batches always commit.
#include "ListPageSource.h"

namespace tarvik {

std::optional<TakenPage> ListPageSource::Next(const std::string&) {
    return m_urls.TakeNext();
}

bool ListPageSource::Commit(const std::string&, const std::string&, bool,
                            DbTransaction& transaction) {
    transaction.Commit();
    return true;
}

} // namespace tarvik
