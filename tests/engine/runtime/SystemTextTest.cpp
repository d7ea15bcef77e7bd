// The time text that stamps records and log entries: local time in its format, made once a
// second and shared by every thread in between; and the short date of the build.
#include "SystemText.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

std::string ClockText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/M/d H:mm:ss")).toStdString();
}

TEST(SystemTextTest, NowTextIsTheLocalTimeOfThisSecondFromEveryThread) {
    // Read within one second of the clock; a busy machine may need a few tries to see one.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::string before = ClockText();
        std::vector<std::string> texts(4);
        std::vector<std::thread> readers;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            readers.emplace_back([&texts, i] { texts[i] = NowText(); });
        }
        for (auto& reader : readers) {
            reader.join();
        }
        if (ClockText() != before) {
            continue;
        }
        for (const std::string& text : texts) {
            EXPECT_EQ(text, before);
        }
        return;
    }
    FAIL() << "the clock's second changed during every try";
}

TEST(SystemTextTest, ShortDateOfTheCompilersDate) {
    const std::pair<const char*, const char*> cases[] = {
        {"Jan 12 2025", "2025/1/12"}, {"Feb  3 2026", "2026/2/3"},
        {"Dec 31 1999", "1999/12/31"}, {"Foo 1 2025", ""}};
    for (const auto& [compiler, shortDate] : cases) {
        EXPECT_EQ(ShortDateOf(compiler), shortDate) << compiler;
    }
    EXPECT_NE(ShortDateOf(__DATE__), "");
}

} // namespace
} // namespace tarvik
