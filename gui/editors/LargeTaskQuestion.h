// The question the task editor asks before it saves a task of very many pages: starting such a
// task first reads every page to count its records, which under a per-host delay takes at least
// the delay times the pages, and the user should know that before the first start.
#pragma once

#include <QString>

#include <cstdint>

namespace tarvik {

class LargeTaskQuestion final {
public:
    // Above this many pages the editor asks.
    static constexpr std::int64_t PageLimit = 10000;

    // The pages of the range start..end (either way round) when both are whole numbers of at
    // least 0, as the seeding reads them; 1 when either is empty (both are stored as "0"); 0 for
    // a list page (either is no such number), whose pages are known only when it is read.
    static std::int64_t PageCount(const QString& start, const QString& end);
    // The least time the counting takes: delayMs between the starts of two requests to one
    // host, when every page is on the host of url (no "*" before its path); -1 when that is not
    // so or there is no delay.
    static std::int64_t LeastCountingMs(std::int64_t pages, const QString& url, int delayMs);
    // "1 天 3 小时 46 分钟 40 秒" (leading units that are 0 left out).
    static QString DurationText(std::int64_t ms);
    // The question naming the pages and, when known, the least time.
    static QString Text(std::int64_t pages, std::int64_t leastMs, int delayMs);
};

} // namespace tarvik
