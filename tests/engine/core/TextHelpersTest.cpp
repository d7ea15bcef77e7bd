// Splitting and the character-aware replace-all that the cleaning steps use.
#include "RandomText.h"
#include "TextReplace.h"
#include "TextSplit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tarvik;

namespace {

// One split case. The name becomes the test's suffix.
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

// The cases fix these rules: empty text gives one empty item, and n separators give n+1 items,
// even at the ends. An empty separator returns the text whole. The match is case-sensitive, and
// the text is scanned left to right, so "a<->b<-c" splits only at the first "<->".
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

// One replace case. noCase chooses between ReplaceAllNoCase and ReplaceAll.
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

// Inserted text is never searched again ("aa" with a→aa gives "aaaa"). Matches do not overlap and
// are taken from the left ("aaa" with aa→b gives "ba"). An empty old text leaves the text
// unchanged.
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
        ReplaceCase{"lead_byte_at_end", "a\xB0", "\xB0", "x", false, "ax"},
        // U+1F600 is 94 39 FC 36: replaced whole, never from its second or third byte on.
        ReplaceCase{"four_byte_code_whole", "a\x94\x39\xFC\x36", "\x94\x39\xFC\x36", "x", false,
                    "ax"},
        ReplaceCase{"not_from_its_second_byte", "\x94\x39\xFC\x36", "9", "x", false,
                    "\x94\x39\xFC\x36"},
        ReplaceCase{"not_from_its_third_byte", "\x94\x39\xFC\x36", "\xFC\x36", "x", false,
                    "\x94\x39\xFC\x36"},
        ReplaceCase{"digit_after_the_code",
                    "\x94\x39\xFC\x36"
                    "9",
                    "9", "x", false, "\x94\x39\xFC\x36x"}),
    [](const auto& info) { return std::string(info.param.name); });

// The replace-all written the plain way: one character after the other from the start.
std::string ReplaceCharacterWise(std::string_view text, std::string_view oldText,
                                 std::string_view newText, bool noCase) {
    // A lead byte is 0x81 to 0xFE. A lead byte that is the last byte of the text stands alone, as
    // "lead_byte_at_end" expects.
    auto lead = [](char c) { return static_cast<unsigned char>(c) >= 0x81 && c != '\xFF'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        // An empty old text, or one longer than what is left, never matches.
        bool match = !oldText.empty() && text.size() - i >= oldText.size();
        bool second = false;
        for (std::size_t j = 0; match && j < oldText.size(); ++j) {
            const char want = oldText[j];
            const char have = text[i + j];
            // Only ASCII letters fold. A pattern byte that follows a lead byte is the second half
            // of a character and must be equal exactly. For "\x81A", 0x81 sets second, so "A" is
            // compared exactly and "\x81a" is not matched.
            match = want == have || (noCase && !second && lower(want) == lower(have));
            second = !second && lead(want);
        }
        if (match) {
            result += newText;
            i += oldText.size();
        } else {
            // When nothing matches, the whole character is copied, so the next try starts on a
            // character boundary: in B0 A1 A1 C0 the pairs are B0 A1 and A1 C0, and the A1 A1
            // between them is never tried. Lead, digit, lead, digit makes one four-byte character.
            std::size_t width = lead(text[i]) && i + 1 < text.size() ? 2 : 1;
            if (width == 2 && i + 3 < text.size() && digit(text[i + 1]) && lead(text[i + 2]) &&
                digit(text[i + 3])) {
                width = 4;
            }
            result += text.substr(i, width);
            i += width;
        }
    }
    return result;
}

// Texts rich in lead bytes, letters of both cases and the marks, so that matches on second bytes
// and after replacements are common.
// Long runs of bytes that may lead a character and digits, broken now and then by bytes that
// cannot be inside a character, held against a walk from the text's start that takes a lead byte
// and the byte after it as one, or the three after it when they make a four-byte code.
TEST(StartsCharacterTest, AgreesWithAWalkFromTheStart) {
    // The leads string holds lead bytes and digits, so four-byte shapes are common. The bytes in
    // others break the runs.
    const std::string leads = "\x81\xB0\xD6\xFE\xA1"
                              "0159";
    const std::string others = "<\x80\xFF\x40"
                               "a";
    // A fixed seed, so a failure repeats with the same text.
    std::mt19937 random(31337);
    for (int i = 0; i < 20000; ++i) {
        std::string text(random() % 80, ' ');
        for (char& c : text) {
            c = random() % 8 == 0 ? others[random() % others.size()]
                                  : leads[random() % leads.size()];
        }
        // The walk from the text's start marks every character start, including the end position
        // text.size().
        std::vector<bool> starts(text.size() + 1, false);
        for (std::size_t at = 0; at <= text.size();) {
            starts[at] = true;
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
            const auto lead = [&](std::size_t i) { return byte(i) >= 0x81 && byte(i) <= 0xFE; };
            const auto digit = [&](std::size_t i) { return byte(i) >= '0' && byte(i) <= '9'; };
            // A byte is one character when it is not a lead byte or when it is a lead byte at the
            // very end. Otherwise it is a four-byte code if digit, lead and digit follow, or else
            // a pair.
            if (at == text.size() || !lead(at) || at + 1 == text.size()) {
                at += 1;
            } else if (at + 3 < text.size() && digit(at + 1) && lead(at + 2) && digit(at + 3)) {
                at += 4;
            } else {
                at += 2;
            }
        }
        // The base is 0 half the time, and otherwise any position. Bases that do not start a
        // character are skipped, since StartsCharacter is asked only from a base that begins one.
        const std::size_t base = random() % 2 == 0 ? 0 : random() % (text.size() + 1);
        if (!starts[base]) {
            continue;
        }
        // From the base, every position must agree with the walk from the start, so a walk begun
        // at any character start finds the same boundaries.
        for (std::size_t k = base; k < text.size(); ++k) {
            ASSERT_EQ(StartsCharacter(text, base, k), starts[k])
                << "text of " << text.size() << " bytes, base " << base << ", k " << k;
        }
    }
}

TEST(ReplaceAllDifferentialTest, AgreesWithTheCharacterWiseReplace) {
    // Both cases of a letter, lead bytes, the byte 0x40, and digits that make four-byte codes with
    // the lead bytes.
    const std::string alphabet = "aA<@\xB0\xA1\xC4\xE4\x81\xFE\x40"
                                 "19";
    std::mt19937 random(4711);
    auto randomText = [&](std::size_t length) {
        return test::RandomText(random, alphabet, length);
    };
    for (int i = 0; i < 20000; ++i) {
        // Old texts of zero to three bytes, so the empty old text is tried too, and new texts of
        // zero to two bytes.
        const std::string text = randomText(random() % 40);
        const std::string oldText = randomText(random() % 4);
        const std::string newText = randomText(random() % 3);
        // Both case modes are held against the character-wise replace on the same inputs.
        ASSERT_EQ(ReplaceAll(text, oldText, newText),
                  ReplaceCharacterWise(text, oldText, newText, false))
            << "'" << text << "' '" << oldText << "'";
        ASSERT_EQ(ReplaceAllNoCase(text, oldText, newText),
                  ReplaceCharacterWise(text, oldText, newText, true))
            << "'" << text << "' '" << oldText << "'";
    }
}

} // namespace
