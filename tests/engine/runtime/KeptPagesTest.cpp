// The seeding's kept texts: held in memory up to the first bound, written to the unnamed file and
// read back up to the second, dropped past both; each text given once, an address kept twice
// given twice, nothing left after a clear.
#include "KeptPages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace tarvik::test {
namespace {

const std::string A = "http://h/a.htm";
const std::string B = "http://h/b.htm";
const std::string C = "http://h/c.htm";

// Every text that spills past the memory bound goes to a file in this folder, so the tests share
// the system's temporary folder.
std::string Folder() {
    return std::filesystem::temp_directory_path().string();
}

// The first `heldTexts` of the three kept texts stay in memory, the next `spilledTexts` go to the
// file, and any after those are dropped.
struct BoundCase {
    const char* name;
    std::size_t memory;
    std::uint64_t file;
    std::size_t heldTexts;    // of the three, in the order kept
    std::size_t spilledTexts; // the next ones
};

class KeptPagesBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(KeptPagesBoundTest, TextsGoToMemoryThenToTheFileThenNowhere) {
    const BoundCase& bounds = GetParam();
    KeptPages kept(Folder(), bounds.memory, bounds.file);
    // The second text carries an embedded NUL, CR and LF (the length 3 keeps the NUL), and the
    // third has multibyte UTF-8, so a spilled text must come back byte for byte.
    const std::string texts[] = {std::string(100, 'a'),
                                 std::string(100, 'b') + std::string("\0\r\n", 3),
                                 "中文 " + std::string(90, 'c')};
    const std::string urls[] = {A, B, C};
    for (int i = 0; i < 3; ++i) {
        kept.Keep(urls[i], texts[i]);
    }
    std::size_t memory = 0;
    std::uint64_t file = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // A text counts as its address plus its text: A gives 14 + 100 = 114, B 14 + 103 = 117, C
        // 14 + 97 = 111. With bounds 200/200, A fits in memory, B would make 231 > 200 and goes to
        // the file, and C would make the file 228 > 200, so C is dropped.
        const std::size_t bytes = urls[i].size() + texts[i].size();
        if (i < bounds.heldTexts) {
            memory += bytes;
        } else if (i < bounds.heldTexts + bounds.spilledTexts) {
            file += bytes;
        }
    }
    EXPECT_EQ(kept.MemoryBytes(), memory);
    EXPECT_EQ(kept.FileBytes(), file);
    EXPECT_EQ(kept.Count(), bounds.heldTexts + bounds.spilledTexts);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<std::string> text = kept.Take(urls[i]);
        if (i < bounds.heldTexts + bounds.spilledTexts) {
            ASSERT_TRUE(text) << i;
            EXPECT_EQ(*text, texts[i]);
        } else {
            EXPECT_FALSE(text) << i; // dropped: the worker fetches the page
        }
        EXPECT_FALSE(kept.Take(urls[i])) << "given once";
    }
    // Only the counts and the memory bytes are checked once every text has been taken; the file's
    // size is not.
    EXPECT_EQ(kept.Count(), 0u);
    EXPECT_EQ(kept.MemoryBytes(), 0u);
}

// Each text with its address is about 115 bytes.
INSTANTIATE_TEST_SUITE_P(Bounds, KeptPagesBoundTest,
                         ::testing::Values(BoundCase{"AllInMemory", 1000, 1000, 3, 0},
                                           BoundCase{"OneInMemoryTheRestInTheFile", 200, 1000, 1,
                                                     2},
                                           BoundCase{"AllInTheFile", 0, 1000, 0, 3},
                                           BoundCase{"OneInMemoryOneInTheFile", 200, 200, 1, 1},
                                           BoundCase{"NoneKept", 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeptPagesTest, AnAddressKeptTwiceIsGivenTwiceAndAnUnknownOneNever) {
    // 14 + 100 = 114 fits under 150; the second copy would make 228, so it spills. The test checks
    // only that the two takes differ, not which comes first.
    KeptPages kept(Folder(), 150, 1000); // the first in memory, the second in the file
    kept.Keep(A, std::string(100, '1'));
    kept.Keep(A, std::string(100, '2'));
    const std::optional<std::string> first = kept.Take(A);
    const std::optional<std::string> second = kept.Take(A);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(kept.Take(A));
    EXPECT_FALSE(kept.Take(B));
}

TEST(KeptPagesTest, ClearDropsEveryTextAndTheFileAndKeepingStartsAgain) {
    // A memory bound of 0 sends "first" straight to the file, so Clear must also empty the file.
    KeptPages kept(Folder(), 0, 1000);
    kept.Keep(A, "first");
    kept.Clear();
    EXPECT_EQ(kept.Count(), 0u);
    EXPECT_EQ(kept.FileBytes(), 0u);
    EXPECT_FALSE(kept.Take(A));
    kept.Keep(B, "second");
    EXPECT_EQ(kept.Take(B), "second");
}

TEST(KeptPagesTest, AFolderThatCannotHoldTheFileFallsBackToTheTemporaryFolder) {
    // The folder does not exist, yet the text still round-trips.
    KeptPages kept("/nonexistent/folder", 0, 1000);
    kept.Keep(A, "text");
    EXPECT_EQ(kept.Take(A), "text");
}

TEST(KeptPagesTest, TheFileLeavesNoNameBehind) {
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kept-pages-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        KeptPages kept(folder.string(), 0, 1000);
        kept.Keep(A, "text");
        // The folder stays empty while a text sits in the file, so the file has no name in it.
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        EXPECT_EQ(kept.Take(A), "text");
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tarvik::test
