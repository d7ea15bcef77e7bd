// Date, time, progress and line texts.
#include "SystemText.h"

#include "ResultDatabase.h"
#include "TextSplit.h"

#include <QDateTime>
#include <QString>

#include <charconv>
#include <ctime>
#include <iterator>
#include <mutex>

namespace tarvik {

namespace {
// The short date of a simplified-Chinese system.
constexpr const char* ShortDateFormat = "yyyy/M/d";
} // namespace

std::string NowText() {
    // Local time is read through the C library's time zone state, which every thread shares
    // and which looks the zone file up again on each reading; every record wants the time
    // twice, so the text is made once a second and handed out until the second changes.
    static std::mutex clockMutex;
    static std::time_t madeFor = -1;
    static std::string made;
    const std::time_t now = std::time(nullptr);
    std::lock_guard lock(clockMutex);
    if (now != madeFor) {
        made = QDateTime::fromSecsSinceEpoch(now)
                   .toString(QLatin1String(ShortDateFormat) + QStringLiteral(" H:mm:ss"))
                   .toStdString();
        madeFor = now;
    }
    return made;
}

std::string ShortDateOf(std::string_view compilerDate) {
    const QDate date = QDate::fromString(
        QString::fromLatin1(compilerDate.data(), qsizetype(compilerDate.size())).simplified(),
        QStringLiteral("MMM d yyyy"));
    return date.isValid() ? date.toString(QLatin1String(ShortDateFormat)).toStdString()
                          : std::string();
}

std::string ProgressText(std::int64_t found, std::int64_t expected) {
    // Whether the run is complete is decided when it stops, from its page list.
    return ResultDatabase::ProgressText(static_cast<double>(expected), static_cast<double>(found),
                                        false);
}

std::string NextElapsed(std::string_view elapsed) {
    constexpr long long Sixty = 60;
    long long parts[3] = {0, 0, 0};
    std::size_t index = 0;
    ForEachSplitItem(elapsed, ":", [&](std::string_view part) {
        if (index < std::size(parts)) {
            std::from_chars(part.data(), part.data() + part.size(), parts[index++]);
        }
    });
    auto& [h, m, s] = parts;
    if (++s == Sixty) {
        s = 0;
        if (++m == Sixty) {
            m = 0;
            ++h;
        }
    }
    return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s);
}

std::string KeptElapsed(std::string_view stored) {
    // At most 9 digits an hour count, 2 for minutes and seconds: far beyond any real run.
    constexpr std::size_t MaxDigits[] = {9, 2, 2};
    constexpr long long Sixty = 60;
    std::size_t index = 0;
    bool valid = true;
    ForEachSplitItem(stored, ":", [&](std::string_view part) {
        long long value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        valid = valid && index < std::size(MaxDigits) && !part.empty() &&
                part.size() <= MaxDigits[index] && error == std::errc() &&
                end == part.data() + part.size() && value >= 0 && (index == 0 || value < Sixty);
        ++index;
    });
    return valid && index == std::size(MaxDigits) ? std::string(stored) : std::string("0:0:0");
}

std::string ProgressLine(std::string_view taskId, std::string_view workerId, int code,
                         std::string_view payload) {
    std::string line;
    line.reserve(taskId.size() + workerId.size() + payload.size() + 8);
    line.append(taskId).append(1, '|').append(workerId).append(1, '|');
    line.append(std::to_string(code)).append(1, '|').append(payload);
    return line;
}

bool ReadProgressLine(std::string_view line, LineFields& fields) {
    const std::size_t workerAt = line.find('|');
    const std::size_t codeAt = workerAt == line.npos ? line.npos : line.find('|', workerAt + 1);
    const std::size_t payloadAt = codeAt == line.npos ? line.npos : line.find('|', codeAt + 1);
    if (payloadAt == line.npos) {
        return false;
    }
    const char* codeEnd = line.data() + payloadAt;
    const auto [end, error] = std::from_chars(line.data() + codeAt + 1, codeEnd, fields.code);
    if (error != std::errc() || end != codeEnd || codeAt + 1 == payloadAt) {
        return false;
    }
    fields.taskId = line.substr(0, workerAt);
    fields.workerId = line.substr(workerAt + 1, codeAt - workerAt - 1);
    fields.payload = line.substr(payloadAt + 1);
    fields.payload = fields.payload.substr(0, fields.payload.find('|'));
    return true;
}

} // namespace tarvik
