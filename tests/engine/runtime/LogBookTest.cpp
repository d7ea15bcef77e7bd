// The packed log: every entry read back as written, by index and in order, across the blocks
// its messages fill, with and without the prefix of a found record (which is not stored, also
// when the record's value is appended alone), with the last message replaced in place; an empty
// log holds no storage, a short one little.
#include "LogBook.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {
namespace {

// Messages of these sizes cross block boundaries, fill a block exactly and outgrow one.
const std::vector<std::size_t> MessageSizes = {0,     1,     15, 16,     4000, 65536,
                                               65535, 70000, 3,  200000, 7};

std::string Message(std::size_t n, std::size_t size) {
    std::string text = "找到记录：" + std::to_string(n);
    text.resize(size, static_cast<char>('a' + n % 26));
    return text;
}

TEST(LogBookTest, ReadsBackEveryEntryAcrossBlocks) {
    LogBook log;
    std::vector<LogEntry> written;
    for (std::size_t round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < MessageSizes.size(); ++i) {
            // Times repeat in runs, as the entries of one second do.
            const std::string time = "2026/12/13 8:00:0" + std::to_string(i / 3);
            written.emplace_back(time, Message(i, MessageSizes[i]));
            log.Append(written.back().first, written.back().second);
        }
    }
    ASSERT_EQ(log.Size(), written.size());
    EXPECT_EQ(log.Entries(), written);
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(log.Named(std::to_string(i)), written[i]) << i;
    }
    EXPECT_EQ(log.Named(""), written.back());
    EXPECT_EQ(log.Named("x"), written.back());
    EXPECT_EQ(log.Named(std::to_string(written.size())), LogEntry{});
}

struct ReplaceCase {
    std::vector<std::size_t> before; // sizes of the messages appended first
    std::size_t replacement;         // size of the new last message
};

class LogBookReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(LogBookReplaceTest, ReplacesTheLastMessageAndKeepsItsTime) {
    LogBook log;
    std::vector<LogEntry> written;
    for (std::size_t i = 0; i < GetParam().before.size(); ++i) {
        written.emplace_back("t" + std::to_string(i), Message(i, GetParam().before[i]));
        log.Append(written.back().first, written.back().second);
    }
    const std::string replacement = Message(99, GetParam().replacement);
    log.ReplaceLastMessage(replacement);
    if (!written.empty()) {
        written.back().second = replacement;
    }
    EXPECT_EQ(log.Entries(), written);
    log.Append("next", "after");
    written.emplace_back("next", "after");
    EXPECT_EQ(log.Entries(), written);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LogBookReplaceTest,
                         ::testing::Values(ReplaceCase{{}, 5}, ReplaceCase{{10}, 20},
                                           ReplaceCase{{10, 30}, 2}, ReplaceCase{{65530}, 100},
                                           ReplaceCase{{100, 65536}, 10},
                                           ReplaceCase{{200000}, 70000},
                                           ReplaceCase{{5, 6}, 65536}));

TEST(LogBookTest, AFoundRecordReadsBackWithItsPrefix) {
    LogBook log;
    log.AppendFoundRecord("t", "T1-1");
    log.Append("t", "正在访问：list_1.htm");
    log.AppendFoundRecord("u", "");
    const std::vector<LogEntry> written = {
        {"t", "找到记录：T1-1"}, {"t", "正在访问：list_1.htm"}, {"u", "找到记录："}};
    EXPECT_EQ(log.Entries(), written);
    std::string visited;
    log.VisitNamed("0", [&](std::string_view time, std::string_view message) {
        visited = std::string(time) + " " + std::string(message);
    });
    EXPECT_EQ(visited, "t 找到记录：T1-1");
    log.ReplaceLastMessage("plain");
    EXPECT_EQ(log.Last(), (LogEntry{"u", "plain"}));
}

TEST(LogBookTest, ClearEmptiesAndStartsOver) {
    LogBook log;
    log.Append("a", "one");
    log.Append("b", "two");
    log.Clear();
    EXPECT_EQ(log.Size(), 0U);
    EXPECT_EQ(log.Last(), LogEntry{});
    log.Append("c", "three");
    EXPECT_EQ(log.Entries(), (std::vector<LogEntry>{{"c", "three"}}));
}

TEST(LogBookTest, HoldsStorageFromTheFirstEntryUntilCleared) {
    LogBook log;
    EXPECT_EQ(log.StorageBytes(), 0U);
    log.Entries();
    log.Last();
    log.Named("0");
    EXPECT_EQ(log.StorageBytes(), 0U); // reading an empty log makes nothing
    // A task's introduction: a few short lines cost a small fraction of a large block.
    log.Append("任务名称：", "任务1");
    log.Append("任务描述：", "每天搜集一次的新闻列表");
    log.Append("上次执行时间：", "2026/12/13 8:00:00");
    EXPECT_GT(log.StorageBytes(), 0U);
    EXPECT_LE(log.StorageBytes(), 4096U);
    log.Clear();
    EXPECT_EQ(log.StorageBytes(), 0U);
    // A long log grows its blocks up to the large size and keeps every entry.
    std::vector<LogEntry> written;
    for (int i = 0; i < 5000; ++i) {
        written.emplace_back("t", Message(static_cast<std::size_t>(i), 40));
        log.Append(written.back().first, written.back().second);
    }
    EXPECT_EQ(log.Entries(), written);
    EXPECT_LE(log.StorageBytes(), 2 * 5000 * (40 + 16) + 64 * 1024);
}

} // namespace
} // namespace tarvik
