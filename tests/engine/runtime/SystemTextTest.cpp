// The time text that stamps records and log entries: local time in its format, made once a
// second and shared by every thread in between.
#include "SystemText.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

std::string ClockText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/M/d H:mm:ss")).toStdString();
}

TEST(SystemTextTest, NowTextIsTheLocalTimeOfThisSecondFromEveryThread) {
    const std::string before = ClockText();
    std::vector<std::string> texts(4);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        readers.emplace_back([&texts, i] { texts[i] = NowText(); });
    }
    for (auto& reader : readers) {
        reader.join();
    }
    const std::string after = ClockText();
    for (const std::string& text : texts) {
        EXPECT_TRUE(text == before || text == after)
            << text << " between " << before << " and " << after;
    }
}

} // namespace
} // namespace tarvik
