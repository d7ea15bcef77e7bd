// The pages of a result file: taken from the task's page list in memory, one process only.
#pragma once

#include "PageSource.h"

namespace tarvik {

class ListPageSource final : public PageSource {
public:
    ListPageSource(UrlList& urls, ResultDatabase& db) : m_urls(urls), m_db(db) {}

    bool SharedStore() const override { return true; }
    ResultDatabase& Store(const std::string&) override { return m_db; }
    std::optional<TakenPage> Next(const std::string& worker) override;
    bool MarksDone() const override { return false; }
    bool Commit(const std::string& worker, const std::string& url, bool done,
                DbTransaction& transaction) override;
    void Release() override {}

private:
    UrlList& m_urls;
    ResultDatabase& m_db;
};

} // namespace tarvik
