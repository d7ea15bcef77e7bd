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
    const std::pair<const char*, const char*> cases[] = {{"Jan 12 2025", "2025/1/12"},
                                                         {"Feb  3 2026", "2026/2/3"},
                                                         {"Dec 31 1999", "1999/12/31"},
                                                         {"Foo 1 2025", ""}};
    for (const auto& [compiler, shortDate] : cases) {
        EXPECT_EQ(ShortDateOf(compiler), shortDate) << compiler;
    }
    EXPECT_NE(ShortDateOf(__DATE__), "");
}

TEST(SystemTextTest, AKeptRunningTimeIsTakenOnlyWhenItIsOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"0:0:0", "0:0:0"},   {"12:34:56", "12:34:56"}, {"123456789:59:59", "123456789:59:59"},
        {"", "0:0:0"},        {"1:60:0", "0:0:0"},      {"1:2", "0:0:0"},
        {"1:2:3:4", "0:0:0"}, {"a:b:c", "0:0:0"},       {"-1:2:3", "0:0:0"},
        {"1::3", "0:0:0"},    {" 1:2:3", "0:0:0"},      {"1234567890:0:0", "0:0:0"},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(KeptElapsed(stored), shown) << stored;
    }
}

// A line is read in place into its four fields; the payload ends at a further "|".
TEST(SystemTextTest, ReadProgressLineTakesTheFourFields) {
    struct Case {
        const char* line;
        bool read;
        const char* taskId;
        const char* workerId;
        int code;
        const char* payload;
    };
    const Case cases[] = {
        {"12|345|1|17", true, "12", "345", 1, "17"},
        {"3|0|2|", true, "3", "0", 2, ""},
        {"3|0|4|1,250.00|rest", true, "3", "0", 4, "1,250.00"},
        {"||5|", true, "", "", 5, ""},
        {"3|0|-1|x", true, "3", "0", -1, "x"},
        {"3|0|1", false},
        {"3|0", false},
        {"", false},
        {"3|0||x", false},
        {"3|0|1x|y", false},
        {"3|0| 1|y", false},
    };
    for (const Case& c : cases) {
        LineFields fields;
        ASSERT_EQ(ReadProgressLine(c.line, fields), c.read) << c.line;
        if (c.read) {
            EXPECT_EQ(fields.taskId, c.taskId) << c.line;
            EXPECT_EQ(fields.workerId, c.workerId) << c.line;
            EXPECT_EQ(fields.code, c.code) << c.line;
            EXPECT_EQ(fields.payload, c.payload) << c.line;
        }
    }
    const std::string line = ProgressLine("7", "99", 5, "1,024"); // the fields view it
    LineFields made;
    ASSERT_TRUE(ReadProgressLine(line, made));
    EXPECT_EQ(made.taskId, "7");
    EXPECT_EQ(made.workerId, "99");
    EXPECT_EQ(made.code, 5);
    EXPECT_EQ(made.payload, "1,024");
}

} // namespace
} // namespace tarvik
