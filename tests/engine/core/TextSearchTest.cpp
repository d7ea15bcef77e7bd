// The marker search: its fold table, its edge cases, and the fast scan against the plain one.
#include "TextSearch.h"
#include "RandomText.h"
#include "ReferenceSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace tarvik;

namespace {

TEST(CaseFoldTableTest, FoldsLettersAndTheListedBytesOnly) {
    const std::pair<int, int> folded[] = {{0x83, 0x81}, {0x90, 0x80}, {0x9A, 0x8A}, {0x9C, 0x8C},
                                          {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1},
                                          {0xB3, 0xB2}, {0xB4, 0xA5}, {0xB8, 0xA8}, {0xBA, 0xAA},
                                          {0xBC, 0xA3}, {0xBE, 0xBD}, {0xBF, 0xAF}};
    std::array<int, 256> expected{};
    for (int b = 0; b < 256; ++b) {
        expected[b] = (b >= 0x61 && b <= 0x7A) || b >= 0xE0 ? b - 0x20 : b;
    }
    for (const auto& [from, to] : folded) {
        expected[from] = to;
    }
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(CaseFoldTable[b], expected[b]) << "byte " << b;
    }
}

struct SearchCase {
    const char* name;
    std::string pattern;
    std::string text;
    int start;
    int expected;
};

class FindTextFromTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindTextFromTest, FindsTheFirstFoldedMatch) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(FindTextFrom(c.pattern, c.text, c.start), c.expected);
    EXPECT_EQ(reference::FindTextFromByteWise(c.pattern, c.text, c.start), c.expected);
}

const std::string LongTail = std::string(40, 'x') + "abc";

INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextFromTest,
    ::testing::Values(SearchCase{"empty_pattern", "", "abc", 0, 0},
                      SearchCase{"empty_text", "a", "", 0, 0},
                      SearchCase{"letters_fold", "ABC", "xxabcxx", 0, 3},
                      SearchCase{"start_past_match", "ABC", "xxabcxx", 4, 0},
                      SearchCase{"start_at_match", "ABC", "xxabcxx", 3, 3},
                      SearchCase{"negative_start", "x", "xxabcxx", -7, 1},
                      SearchCase{"pattern_longer_than_text", "abcd", "abc", 0, 0},
                      SearchCase{"whole_text", "abc", "ABC", 1, 1},
                      SearchCase{"match_at_very_end", "abc", LongTail, 0, 41},
                      SearchCase{"match_at_very_end_from_it", "abc", LongTail, 41, 41},
                      SearchCase{"start_beyond_end", "x", "xxx", 4, 0},
                      SearchCase{"start_far_beyond_end", "x", "xxx", 1000000, 0},
                      SearchCase{"ff_matches_df", "\xFF", "ab\xDF", 0, 3},
                      SearchCase{"df_matches_ff", "\xDF", "ab\xFF", 0, 3},
                      SearchCase{"e4_matches_c4", "\xE4", "\xC4", 0, 1},
                      SearchCase{"c4_matches_e4", "z\xC4", "Z\xE4", 0, 1},
                      SearchCase{"second_byte_of_hanzi", "\xD0", "\xD6\xD0", 0, 2},
                      SearchCase{"bc_matches_a3", "\xBC", "\xA3", 0, 1},
                      SearchCase{"no_partner_for_a4", "\xA4", "\xB4\xA5", 0, 0},
                      SearchCase{"nul_bytes", std::string("\0b", 2), std::string("a\0B", 3), 0, 2},
                      SearchCase{"overlapping_prefix", "aab", "aaaab", 0, 3},
                      // U+1F600 is 94 39 FC 36 in the engine's code page: no match starts
                      // inside it, whether on a digit or on its third byte.
                      SearchCase{"not_inside_four_byte_code", "6<", "\x94\x39\xFC\x36<6<", 0, 6},
                      SearchCase{"only_inside_four_byte_code", "9", "\x94\x39\xFC\x36", 0, 0},
                      SearchCase{"after_four_byte_code", "9", "\x94\x39\xFC\x36 9", 0, 6},
                      SearchCase{"third_byte_of_code", "\xFC\x36", "\xD6\xD0\x94\x39\xFC\x36", 0,
                                 0},
                      SearchCase{"code_itself", "\x94\x39\xFC\x36", "a\x94\x39\xFC\x36", 0, 2},
                      // D6 94 is a pair, so 9 stands alone and FC 36 is the next pair.
                      SearchCase{"shaped_but_paired_off", "9", "\xD6\x94\x39\xFC\x36", 0, 3},
                      // A lead byte and a digit that make no four-byte code stay a pair, whose
                      // second byte a match may start on, as ever.
                      SearchCase{"digit_after_lead_byte", "1a",
                                 "\xD6"
                                 "1a",
                                 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Every member of every fold class, placed at each offset of a block and of the tail.
TEST(FindTextFromDifferentialTest, EveryByteAtEveryOffset) {
    for (int b = 0; b < 256; ++b) {
        for (int a = 0; a < 256; ++a) {
            if (CaseFoldTable[a] != CaseFoldTable[b]) {
                continue;
            }
            const char filler = b == '~' ? '!' : '~';
            for (std::size_t at = 0; at < 40; ++at) {
                std::string text(40, filler);
                text[at] = static_cast<char>(a);
                const std::string pattern = {static_cast<char>(b), filler};
                const int expected = at + 1 < text.size() ? static_cast<int>(at) + 1 : 0;
                ASSERT_EQ(FindTextFrom(pattern, text, 0), expected) << a << " " << b << " " << at;
                ASSERT_EQ(FindTextFrom(std::string(1, static_cast<char>(b)), text, 0),
                          static_cast<int>(at) + 1);
            }
        }
    }
}

// Small alphabets rich in fold partners, so that near-matches and matches are common.
TEST(FindTextFromDifferentialTest, RandomCasesAgreeWithTheByteWiseSearch) {
    // Digits after lead bytes make four-byte codes, and shapes of them that are not.
    const std::string alphabet = "aAbB<>\xE4\xC4\xFF\xDF\xD6\xD0\xA1\xA2 19";
    std::mt19937 random(20240601);
    auto randomText = [&](std::size_t length) {
        return test::RandomText(random, alphabet, length);
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string text = randomText(random() % 200);
        std::string pattern = randomText(1 + random() % 6);
        if (!text.empty() && random() % 2 == 0) {
            // A pattern cut from the text, to be found with folded letters.
            const std::size_t at = random() % text.size();
            pattern = text.substr(at, 1 + random() % 8);
        }
        const int start = static_cast<int>(random() % (text.size() + 3)) - 1;
        ASSERT_EQ(FindTextFrom(pattern, text, start),
                  reference::FindTextFromByteWise(pattern, text, start))
            << "pattern '" << pattern << "' text '" << text << "' start " << start;
    }
}

} // namespace
