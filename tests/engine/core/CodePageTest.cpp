// Conversions between the engine's code page (GB18030) and UTF-8 at the engine's edges.
#include "CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

using namespace tarvik;

namespace {

struct StrictCase {
    const char* name;
    std::string utf8;
    std::string gbk;
};

class Utf8ToGb18030StrictTest : public ::testing::TestWithParam<StrictCase> {};

TEST_P(Utf8ToGb18030StrictTest, Converts) {
    EXPECT_EQ(Utf8ToGb18030Strict(GetParam().utf8), GetParam().gbk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToGb18030StrictTest,
    ::testing::Values(StrictCase{"ascii", "a<b>\r\n", "a<b>\r\n"},
                      StrictCase{"chinese", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
                      StrictCase{"square", "\xE2\x96\xA1", "\xA1\xF5"},
                      // Characters GBK lacks take four bytes: Thai, U+00A0, an emoji, CJK
                      // Extension B; the euro sign and accented Latin have two.
                      StrictCase{"thai", "x\xE0\xB8\x81y", "x\x81\x32\xCE\x39y"},
                      StrictCase{"no_break_space", "\xC2\xA0", "\x81\x30\x84\x32"},
                      StrictCase{"emoji",
                                 "a\xF0\x9F\x98\x80"
                                 "b",
                                 "a\x94\x39\xFC\x36"
                                 "b"},
                      StrictCase{"extension_b", "\xF0\xA0\x80\x80", "\x95\x32\x82\x36"},
                      StrictCase{"accented_latin", "\xC3\xA9", "\xA8\xA6"},
                      StrictCase{"euro", "\xE2\x82\xAC", "\xA2\xE3"},
                      StrictCase{"last_code_point", "\xF4\x8F\xBF\xBF", "\xE3\x32\x9A\x35"},
                      StrictCase{"broken_continuation",
                                 std::string("\xE4\xB8"
                                             "a"
                                             "\xE6\x96\x87"
                                             "abc"),
                                 ""},
                      StrictCase{"truncated_at_end", "abc\xE4\xB8", ""},
                      StrictCase{"lone_continuation", "ab\x80", ""},
                      StrictCase{"overlong", "\xC0\xAF", ""},
                      StrictCase{"surrogate", "\xED\xA0\x80", ""},
                      StrictCase{"beyond_unicode", "\xF4\x90\x80\x80", ""},
                      StrictCase{"nul_byte_kept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePageTest, LenientUtf8ToGb18030MarksMalformedBytes) {
    EXPECT_EQ(Utf8ToGb18030("\xE4\xB8\xAD"
                            "a\xFF"),
              "\xD6\xD0"
              "a?");
}

TEST(CodePageTest, GbkRoundTripsThroughUtf8) {
    const std::string gbk = "\xD6\xD0\xCE\xC4 abc \xA1\xF5\xA1\xA1";
    EXPECT_EQ(Gb18030ToUtf8(gbk), "\xE4\xB8\xAD\xE6\x96\x87 abc \xE2\x96\xA1\xE3\x80\x80");
    EXPECT_EQ(Utf8ToGb18030(Gb18030ToUtf8(gbk)), gbk);
}

TEST(CodePageTest, InvalidGbkBecomesReplacementCharacter) {
    EXPECT_EQ(Gb18030ToUtf8("a\x81"), "a\xEF\xBF\xBD");
    EXPECT_EQ(Gb18030ToUtf8("\xFF"
                            "b"),
              "\xEF\xBF\xBD"
              "b");
}

// Every double-byte code converts as iconv converts it on its own (the tables are built in a
// few calls over all codes), and back again where it is the character's code. A code GBK has
// reads as it did in GBK.
TEST(CodePageTest, EveryDoubleByteCodeConvertsAsIconvAlone) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    iconv_t gbk = iconv_open("UTF-8", "GBK");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(gbk, reinterpret_cast<iconv_t>(-1));
    const auto convert = [](iconv_t converter, const std::string& code, std::string& utf8) {
        char out[8];
        char* inPtr = const_cast<char*>(code.data());
        char* outPtr = out;
        std::size_t inLeft = code.size();
        std::size_t outLeft = sizeof out;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const bool converted =
            iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        utf8.assign(out, sizeof out - outLeft);
        return converted;
    };
    int mapped = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string code = {static_cast<char>(lead), static_cast<char>(trail)};
            std::string utf8;
            if (trail == 0x7F || !convert(cd, code, utf8)) {
                // Unmapped: the lead byte becomes U+FFFD and the trail byte is read on its own.
                EXPECT_EQ(Gb18030ToUtf8(code).substr(0, 3), "\xEF\xBF\xBD") << lead << " " << trail;
                continue;
            }
            ++mapped;
            ASSERT_EQ(Gb18030ToUtf8(code), utf8) << lead << " " << trail;
            std::string inGbk;
            if (convert(gbk, code, inGbk)) {
                ASSERT_EQ(inGbk, utf8) << lead << " " << trail;
            }
            const std::string back = Utf8ToGb18030Strict(utf8);
            EXPECT_TRUE(back == code || (back.size() == 2 && Gb18030ToUtf8(back) == utf8) ||
                        (utf8.size() == 1 && back == utf8))
                << lead << " " << trail;
        }
    }
    iconv_close(gbk);
    iconv_close(cd);
    EXPECT_GT(mapped, 23000); // GBK maps 21,886 double-byte codes, GB18030 some two thousand more
}

// Every character converts as iconv converts it, except that one GBK has keeps its GBK code,
// and comes back unchanged; the four-byte codes of the other planes are computed, and are
// checked here every few hundred code points.
TEST(CodePageTest, EveryCharacterConvertsAsIconvAndBack) {
    iconv_t toGb18030 = iconv_open("GB18030", "UTF-8");
    iconv_t toGbk = iconv_open("GBK", "UTF-8");
    ASSERT_NE(toGb18030, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(toGbk, reinterpret_cast<iconv_t>(-1));
    const auto convert = [](iconv_t converter, const std::string& utf8, std::string& code) {
        char out[8];
        char* inPtr = const_cast<char*>(utf8.data());
        char* outPtr = out;
        std::size_t inLeft = utf8.size();
        std::size_t outLeft = sizeof out;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const bool converted =
            iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        code.assign(out, sizeof out - outLeft);
        return converted;
    };
    const auto utf8Of = [](char32_t cp) {
        std::string utf8;
        if (cp < 0x800) {
            utf8 = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
        } else if (cp < 0x10000) {
            utf8 = {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
        } else {
            utf8 = {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
                    static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
        }
        return utf8;
    };
    int fourByte = 0;
    int unmapped = 0;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 257) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        const std::string utf8 = utf8Of(cp);
        const std::string engine = Utf8ToGb18030Strict(utf8);
        std::string expected;
        if ((!convert(toGbk, utf8, expected) || expected.size() != 2) &&
            !convert(toGb18030, utf8, expected)) {
            // A few private-use characters whose codes now name standard ones have none.
            ASSERT_EQ(engine, "?") << std::hex << static_cast<unsigned>(cp);
            ++unmapped;
            continue;
        }
        ASSERT_EQ(engine, expected) << std::hex << static_cast<unsigned>(cp);
        ASSERT_EQ(Gb18030ToUtf8(engine), utf8) << std::hex << static_cast<unsigned>(cp);
        fourByte += engine.size() == 4 ? 1 : 0;
    }
    iconv_close(toGbk);
    iconv_close(toGb18030);
    EXPECT_GT(fourByte, 39000);
    EXPECT_LT(unmapped, 30);
    // A two-byte code that stands for a character beyond the BMP, both ways.
    EXPECT_EQ(Utf8ToGb18030Strict("\xF0\xA0\x82\x87"), "\xFE\x51");
    EXPECT_EQ(Gb18030ToUtf8("\xFE\x51"), "\xF0\xA0\x82\x87");
}

TEST(CodePageTest, FourByteCodesThatNameNoCharacterBecomeOneReplacementCharacter) {
    // 0x8431A530 is past the last code of the Basic Multilingual Plane, 0xE3329A36 past U+10FFFF.
    EXPECT_EQ(Gb18030ToUtf8("a\x84\x31\xA5\x30"
                            "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Gb18030ToUtf8("\xE3\x32\x9A\x36"), "\xEF\xBF\xBD");
    // A lead byte and a digit that start no four-byte code read as before: U+FFFD, then the digit.
    EXPECT_EQ(Gb18030ToUtf8("\x81"
                            "1a"),
              "\xEF\xBF\xBD"
              "1a");
}

} // namespace
