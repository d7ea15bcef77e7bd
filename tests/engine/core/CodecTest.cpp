// Base64, percent encoding and download-manager links.
#include "Base64.h"
#include "DownloadLink.h"
#include "UrlCodec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace tarvik;

namespace {

struct Base64Case {
    const char* name;
    std::string bytes;
    std::string text;
};

class Base64Test : public ::testing::TestWithParam<Base64Case> {};

// The cases are checked in both directions, so each text must be exactly what Base64Encode writes,
// line breaks included.
TEST_P(Base64Test, EncodesAndDecodesBack) {
    EXPECT_EQ(Base64Encode(GetParam().bytes), GetParam().text);
    EXPECT_EQ(Base64Decode(GetParam().text), GetParam().bytes);
}

// Fifty-seven bytes fill exactly one line: 57 / 3 * 4 = 76 characters.
const std::string Bytes57(57, 'a');
// One group plus the 18 the loop adds gives 19 groups of four, 76 characters: the encoding of
// Bytes57.
const std::string Line76 = "YWFh" + [] {
    std::string rest;
    for (int i = 1; i < 19; ++i) {
        rest += "YWFh";
    }
    return rest;
}();

// In "line_break", a 58th byte starts a new line after "\r\n", and no break follows the last line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Test,
    ::testing::Values(Base64Case{"empty", "", ""}, Base64Case{"one_byte", "A", "QQ=="},
                      Base64Case{"two_bytes", "AB", "QUI="},
                      Base64Case{"three_bytes", "ABC", "QUJD"},
                      Base64Case{"high_bytes", "\xD6\xD0\xFF", "1tD/"},
                      Base64Case{"one_full_line", Bytes57, Line76},
                      Base64Case{"line_break", Bytes57 + "a", Line76 + "\r\nYQ=="}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Base64Test, EncodedLengthFollowsTheLineLayout) {
    for (std::size_t n = 1; n < 400; ++n) {
        const std::string text = Base64Encode(std::string(n, 'x'));
        // Worked example: n = 58 gives 20 groups * 4 = 80 characters plus (57 / 57) * 2 = 2 for
        // one "\r\n", 82 in all. n = 57 gives 76 with no break, since a full last line gets no
        // trailing "\r\n".
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4 + (n - 1) / 57 * 2) << n;
        EXPECT_EQ(Base64Decode(text), std::string(n, 'x'));
    }
}

struct DecodeCase {
    const char* name;
    std::string text;
    std::string bytes;
};

class Base64DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeTest, Decodes) {
    EXPECT_EQ(Base64Decode(GetParam().text), GetParam().bytes);
}

// Bytes outside the alphabet, "=" among them, are skipped wherever they stand, so "QQ==QQ=="
// decodes as "QQQQ", that is 0x41 0x04 0x10. A single value left at the end cannot complete a byte
// and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64DecodeTest,
    ::testing::Values(DecodeCase{"lines", "QUJD\r\nRA==", "ABCD"},
                      DecodeCase{"lone_trailing_value_dropped", "QUJDR", "ABC"},
                      DecodeCase{"foreign_bytes_skipped", "Q U&J=D", "ABC"},
                      DecodeCase{"fill_inside_skipped", "QQ==QQ==", "A\x04\x10"},
                      DecodeCase{"only_foreign", "=&\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct UrlCodeCase {
    const char* name;
    std::string text;
    bool spaceAsPlus;
    std::string encoded;
};

class UrlEncodeTest : public ::testing::TestWithParam<UrlCodeCase> {};

TEST_P(UrlEncodeTest, EncodesAndDecodesBack) {
    EXPECT_EQ(UrlEncode(GetParam().text, GetParam().spaceAsPlus), GetParam().encoded);
    EXPECT_EQ(UrlDecode(GetParam().encoded), GetParam().text);
}

// Letters, digits and "-./:_" stay as they are; everything else, "~" and "%" included, becomes an
// uppercase %XX. spaceAsPlus chooses "+" or "%20" for a space, and UrlDecode reads either one back
// as a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncodeTest,
    ::testing::Values(UrlCodeCase{"space_as_percent", "a b/\xD6\xD0", false, "a%20b/%D6%D0"},
                      UrlCodeCase{"space_as_plus", "a b/\xD6\xD0", true, "a+b/%D6%D0"},
                      UrlCodeCase{"kept_as_is", "AZaz09-./:_", false, "AZaz09-./:_"},
                      UrlCodeCase{"reserved", "?&=%+~", false, "%3F%26%3D%25%2B%7E"},
                      UrlCodeCase{"nul", std::string("\0", 1), false, "%00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UrlDecodeTest, DecodesPlusAndEitherCase) {
    EXPECT_EQ(UrlDecode("a+b%41"), "a bA");
    EXPECT_EQ(UrlDecode("%d6%D0"), "\xD6\xD0");
    EXPECT_EQ(UrlDecode(""), "");
}

class UrlDecodeFailureTest : public ::testing::TestWithParam<std::string> {};

// A bad escape anywhere throws UrlDecodeError for the whole input instead of returning a partial
// result, and the exact message is checked. In "ok%%41", the "%%4" escape is the one that fails.
TEST_P(UrlDecodeFailureTest, FailsAsAWhole) {
    try {
        UrlDecode(GetParam());
        FAIL() << "no error for " << GetParam();
    } catch (const UrlDecodeError& error) {
        EXPECT_STREQ(error.what(), "Invalid hex digit in URL");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlDecodeFailureTest,
                         ::testing::Values("100%", "%G1", "%1", "%", "a%4", "%1G", "ok%%41"));

struct LinkCase {
    const char* name;
    std::string link;
    std::string decoded;
};

class DecodeDownloadLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DecodeDownloadLinkTest, Decodes) {
    EXPECT_EQ(DecodeDownloadLink(GetParam().link), GetParam().decoded);
}

const std::string Url = "http://host/f.zip";

// The text after the first "://" is Base64-decoded and its wrapper is stripped: for thunder, a
// missing tail after the head still yields Url; FlashGet tags match in any letter case, and the
// "&123" suffix leaves the result unchanged. A link with no scheme is decoded whole, and input
// that decodes to nothing gives "".
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeDownloadLinkTest,
    ::testing::Values(
        LinkCase{"thunder", "thunder://" + Base64Encode("AA" + Url + "ZZ"), Url},
        LinkCase{"flashget",
                 "flashget://" + Base64Encode("[FLASHGET]" + Url + "[FLASHGET]") + "&123", Url},
        LinkCase{"flashget_mixed_case",
                 "Flashget://" + Base64Encode("[FlashGet]" + Url + "[flashget]"), Url},
        LinkCase{"no_scheme", Base64Encode(Url), Url},
        LinkCase{"only_head", "thunder://" + Base64Encode("AA" + Url), Url},
        LinkCase{"first_scheme_end_only", "a://" + Base64Encode("x://y"), "x://y"},
        LinkCase{"not_base64", "://&", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
