// The pages of a result file: taken from the task's page list in memory, one process only.
#pragma once

#include "PageSource.h"

namespace tarvik {

class ListPageSource final : public PageSource {
public:
    explicit ListPageSource(UrlList& urls) : m_urls(urls) {}

    std::optional<TakenPage> Next(const std::string& worker) override;
    bool MarksDone() const override { return false; }
    bool Keep(const std::string& worker, const std::string& url, bool done) override;
    void Release() override {}

private:
    UrlList& m_urls;
};

} // namespace tarvik
