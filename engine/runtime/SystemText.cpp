// Date, time, progress and line texts.
#include "SystemText.h"

#include "ResultDatabase.h"

#include <QDateTime>
#include <QString>

#include <ctime>
#include <mutex>

namespace tarvik {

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
                   .toString(QStringLiteral("yyyy/M/d H:mm:ss"))
                   .toStdString();
        madeFor = now;
    }
    return made;
}

std::string ProgressText(std::int64_t found, std::int64_t expected) {
    if (expected == 0) {
        return ResultDatabase::NoProgress;
    }
    return ResultDatabase::FormatPercent(static_cast<double>(found) * 100.0 /
                                         static_cast<double>(expected));
}

std::string ProgressLine(std::string_view taskId, std::string_view workerId, int code,
                         std::string_view payload) {
    std::string line;
    line.reserve(taskId.size() + workerId.size() + payload.size() + 8);
    line.append(taskId).append(1, '|').append(workerId).append(1, '|');
    line.append(std::to_string(code)).append(1, '|').append(payload);
    return line;
}

} // namespace tarvik
