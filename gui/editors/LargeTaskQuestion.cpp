// The page count and time estimate behind the task editor's question about a very large task.
#include "LargeTaskQuestion.h"

#include <QLocale>

#include <limits>

namespace tarvik {
namespace {

// A range value as the seeding reads it: digits with an optional "+", within 32 bits; -1 else.
std::int64_t RangeValue(const QString& text) {
    // Only one leading "+" is removed. Example: "+12" gives 12, while "-5", "", "+" and "1.5" all
    // give -1, because any non-digit rejects the text.
    QString digits = text;
    if (digits.startsWith(QLatin1Char('+'))) {
        digits.remove(0, 1);
    }
    if (digits.isEmpty()) {
        return -1;
    }
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return -1;
        }
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // Values above the 32-bit maximum give -1, as do digit strings too long for toLongLong.
    return ok && value <= std::numeric_limits<std::int32_t>::max() ? value : -1;
}

QString Number(std::int64_t value) {
    // Formats the number with the Chinese locale's digit grouping.
    return QLocale(QLocale::Chinese, QLocale::China).toString(static_cast<qlonglong>(value));
}

} // namespace

// Example: start "10" and end "3" give |10 − 3| + 1 = 8 pages; "3" and "10" give the same count.
std::int64_t LargeTaskQuestion::PageCount(const QString& start, const QString& end) {
    if (start.isEmpty() || end.isEmpty()) {
        return 1;
    }
    const std::int64_t a = RangeValue(start);
    const std::int64_t b = RangeValue(end);
    if (a < 0 || b < 0) {
        return 0;
    }
    return (a > b ? a - b : b - a) + 1;
}

std::int64_t LargeTaskQuestion::LeastCountingMs(std::int64_t pages, const QString& url,
                                                int delayMs) {
    // Example: 10000 pages with a 1000 ms delay give 9999 gaps between request starts, so
    // 9,999,000 ms. One page gives 0.
    if (delayMs <= 0 || pages <= 0) {
        return -1;
    }
    // The host ends at the first "/" after "scheme://"; a "*" before it spreads the pages over
    // hosts, each with its own delay.
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    // Without "://" the host is taken from the start of the url. Without a later "/", it runs to
    // the end.
    const qsizetype hostFrom = scheme < 0 ? 0 : scheme + 3;
    const qsizetype path = url.indexOf(QLatin1Char('/'), hostFrom);
    if (url.mid(hostFrom, path < 0 ? -1 : path - hostFrom).contains(QLatin1Char('*'))) {
        return -1;
    }
    return (pages - 1) * delayMs;
}

QString LargeTaskQuestion::DurationText(std::int64_t ms) {
    // The time is rounded up to whole seconds before splitting into units. Example: 9,999,000 ms
    // is 9999 s, which is 0 days, 2 hours (remainder 2799), 46 minutes and 39 seconds, giving "2
    // 小时 46 分钟 39 秒".
    std::int64_t seconds = (ms + 999) / 1000;
    const std::int64_t days = seconds / 86400;
    seconds %= 86400;
    const std::int64_t hours = seconds / 3600;
    seconds %= 3600;
    const std::int64_t minutes = seconds / 60;
    seconds %= 60;
    QString text;
    const auto add = [&text](std::int64_t value, const char* unit, bool always) {
        if (value > 0 || always) {
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + Number(value) +
                    QLatin1Char(' ') + QString::fromUtf8(unit);
        }
    };
    add(days, "天", false);
    // The flag is read after the larger unit was added, so once a unit is written every smaller
    // one follows, even when it is 0: exactly one day gives "1 天 0 小时 0 分钟 0 秒". 0 ms gives "0 秒".
    add(hours, "小时", !text.isEmpty());
    add(minutes, "分钟", !text.isEmpty());
    add(seconds, "秒", true);
    return text;
}

QString LargeTaskQuestion::Text(std::int64_t pages, std::int64_t leastMs, int delayMs) {
    QString text = QStringLiteral("这个任务共有 ") + Number(pages) +
                   QStringLiteral(" 个网页。开始执行时，要先逐个读取这些网页来计数（显示"
                                  "“正在初始化任务 ..”），然后才开始搜集。");
    // A negative leastMs (-1 from LeastCountingMs) replaces the time sentence with a general
    // remark that more pages take longer.
    if (leastMs >= 0) {
        text += QStringLiteral("\n按选项中的同一网站请求间隔 ") + Number(delayMs) +
                QStringLiteral(" 毫秒计算，仅计数就至少需要 ") + DurationText(leastMs) +
                QStringLiteral("。");
    } else {
        text += QStringLiteral("\n网页越多，计数用时越长。");
    }
    return text + QStringLiteral("\n\n确实要保存这个任务吗？");
}

} // namespace tarvik
