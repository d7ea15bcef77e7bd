// Date, time, progress and line texts.
#include "SystemText.h"

#include "ResultDatabase.h"

#include <QDateTime>
#include <QString>

#include <mutex>

namespace tarvik {

std::string NowText() {
    // The C library's time zone state is shared by every thread; one at a time reads it.
    static std::mutex clockMutex;
    std::lock_guard lock(clockMutex);
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/M/d H:mm:ss")).toStdString();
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
