// Splitting and the character-aware replace-all that the cleaning steps use.
#include "TextReplace.h"
#include "TextSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvik;

namespace {

struct SplitCase {
    const char* name;
    std::string text;
    std::string separator;
    std::vector<std::string> items;
};

class SplitTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, Splits) {
    EXPECT_EQ(SplitText(GetParam().text, GetParam().separator), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTextTest,
    ::testing::Values(SplitCase{"empty_text", "", "|", {""}},
                      SplitCase{"trailing_separator", "a$b$", "$", {"a", "b", ""}},
                      SplitCase{"bar_at_end", "a|", "|", {"a", ""}},
                      SplitCase{"double_bar", "a||b", "|", {"a", "", "b"}},
                      SplitCase{"only_separators", "|||", "|", {"", "", "", ""}},
                      SplitCase{"long_separator", "a<->b<-c", "<->", {"a", "b<-c"}},
                      SplitCase{"case_sensitive", "aXbxc", "x", {"aXb", "c"}},
                      SplitCase{"empty_separator", "abc", "", {"abc"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplaceCase {
    const char* name;
    std::string text;
    std::string oldText;
    std::string newText;
    bool noCase;
    std::string expected;
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllTest, Replaces) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(c.noCase ? ReplaceAllNoCase(c.text, c.oldText, c.newText)
                       : ReplaceAll(c.text, c.oldText, c.newText),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    ::testing::Values(
        ReplaceCase{"every_occurrence", "a.b.c", ".", "--", false, "a--b--c"},
        ReplaceCase{"no_rescan_of_inserted", "aa", "a", "aa", false, "aaaa"},
        ReplaceCase{"non_overlapping", "aaa", "aa", "b", false, "ba"},
        ReplaceCase{"empty_old", "abc", "", "x", false, "abc"},
        ReplaceCase{"case_sensitive", "aA", "a", "x", false, "xA"},
        ReplaceCase{"letters_without_case", "<BR><br>", "<br", "[", true, "[>[>"},
        // B0A1 A1C0 are two characters: no full-width space A1A1 stands between them.
        ReplaceCase{"no_match_on_second_byte", "\xB0\xA1\xA1\xC0", "\xA1\xA1", "  ", false,
                    "\xB0\xA1\xA1\xC0"},
        ReplaceCase{"full_width_space",
                    "a\xA1\xA1"
                    "b",
                    "\xA1\xA1", "  ", false, "a  b"},
        // 0xE4 and 0xC4 are not letters here, and the second byte of a character never folds.
        ReplaceCase{"no_fold_of_high_bytes", "\xE4", "\xC4", "x", true, "\xE4"},
        ReplaceCase{"second_half_exact",
                    "\x81"
                    "a",
                    "\x81"
                    "A",
                    "x", true,
                    "\x81"
                    "a"},
        ReplaceCase{"lead_byte_at_end", "a\xB0", "\xB0", "x", false, "ax"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
