// Conversions between GBK and UTF-8 at the engine's edges.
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
                      StrictCase{"lacking_in_gbk", "x\xE0\xB8\x81y", "x?y"}, // Thai
                      StrictCase{"emoji_is_valid",
                                 "a\xF0\x9F\x98\x80"
                                 "b",
                                 "a?b"},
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
// few calls over all codes), and back again where it is the character's GBK code.
TEST(CodePageTest, EveryDoubleByteCodeConvertsAsIconvAlone) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int mapped = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char out[8];
            char* inPtr = in;
            char* outPtr = out;
            std::size_t inLeft = 2;
            std::size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const bool converted = trail != 0x7F && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) !=
                                                        static_cast<std::size_t>(-1);
            const std::string code(in, 2);
            if (!converted) {
                // Unmapped: the lead byte becomes U+FFFD and the trail byte is read on its own.
                EXPECT_EQ(Gb18030ToUtf8(code).substr(0, 3), "\xEF\xBF\xBD") << lead << " " << trail;
                continue;
            }
            ++mapped;
            const std::string utf8(out, sizeof out - outLeft);
            ASSERT_EQ(Gb18030ToUtf8(code), utf8) << lead << " " << trail;
            const std::string back = Utf8ToGb18030Strict(utf8);
            EXPECT_TRUE(back == code || (back.size() == 2 && Gb18030ToUtf8(back) == utf8) ||
                        (utf8.size() == 1 && back == utf8))
                << lead << " " << trail;
        }
    }
    iconv_close(cd);
    EXPECT_GT(mapped, 21000); // GBK maps 21,886 double-byte codes
}

} // namespace
