// The two cleaning steps of a rule beyond its tag lists: character references decoded and blanks
// tidied, alone and in a record's value. Cases are written in UTF-8 and cross the code page as
// page texts do.
#include "CodePage.h"
#include "HtmlEntities.h"
#include "HtmlEntityTable.h"
#include "RecordExtractor.h"
#include "WhitespaceTidy.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarvik;

namespace {

std::string In(const std::string& utf8) {
    return Utf8ToGb18030(utf8);
}

std::string Out(const std::string& engine) {
    return Gb18030ToUtf8(engine);
}

// Whether the engine's code page holds every character of the text. Until it is GB18030, cases
// with characters GBK lacks (U+00A0, emoji, ...) cannot be stated and are skipped.
bool Representable(const std::string& utf8) {
    return Out(In(utf8)) == utf8;
}

#define SKIP_UNLESS_REPRESENTABLE(text)                                                            \
    if (!Representable(text)) {                                                                    \
        GTEST_SKIP() << "the code page lacks a character of the case";                             \
    }

struct TextCase {
    const char* name;
    std::string text; // UTF-8
    std::string expected;
};

class DecodeEntitiesTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecodeEntitiesTest, DecodesAsABrowserDoesInText) {
    const TextCase& c = GetParam();
    SKIP_UNLESS_REPRESENTABLE(c.expected);
    EXPECT_EQ(Out(DecodeHtmlEntities(In(c.text))), c.expected);
    std::string inPlace = In(c.text);
    DecodeHtmlEntitiesIn(inPlace);
    EXPECT_EQ(Out(inPlace), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeEntitiesTest,
    ::testing::Values(
        TextCase{"basic_five", "&amp; &lt; &gt; &quot; &apos;", "& < > \" '"},
        TextCase{"no_reference", "plain 中文 text", "plain 中文 text"},
        TextCase{"nbsp", "第&nbsp;1&nbsp;章", "第\u00A01\u00A0章"},
        TextCase{"html5_only_name", "&NotEqualTilde; &bigstar; &Bopf;",
                 "\u2242\u0338 \u2605 \U0001D539"},
        TextCase{"two_code_points", "&nvlt;", "<\u20D2"},
        TextCase{"longest_name", "&CounterClockwiseContourIntegral;", "\u2233"},
        TextCase{"cjk_from_name_list", "&yen;&copy;&middot;", "\u00A5\u00A9\u00B7"},
        TextCase{"legacy_without_semicolon", "&amp &lt;a &copy 2024", "& <a \u00A9 2024"},
        TextCase{"legacy_prefix_of_longer_run", "&notit; &ampx", "\u00ACit; &x"},
        TextCase{"new_name_needs_semicolon", "&bigstar x", "&bigstar x"},
        TextCase{"case_matters", "&AMP; &Amp; &LT;", "& &Amp; <"},
        TextCase{"unknown_name", "&nosuchname; R&D", "&nosuchname; R&D"},
        TextCase{"lone_ampersands", "& && &; &#; &#x; &#xg;", "& && &; &#; &#x; &#xg;"},
        TextCase{"at_the_end", "a&", "a&"}, TextCase{"decimal", "&#39;&#20013;&#25991;", "'中文"},
        TextCase{"hex_any_case", "&#x4E2D;&#X6587;&#x4e2d;", "中文中"},
        TextCase{"numeric_without_semicolon", "&#65B &#x41g", "AB Ag"},
        TextCase{"astral", "&#128512; &#x20000;", "\U0001F600 \U00020000"},
        TextCase{"zero_is_replacement", "&#0;&#x0;", "\uFFFD\uFFFD"},
        TextCase{"surrogates_are_replacement", "&#xD800;&#57343;", "\uFFFD\uFFFD"},
        TextCase{"past_unicode_is_replacement", "&#x110000;&#99999999999999999999;",
                 "\uFFFD\uFFFD"},
        TextCase{"c1_remapped", "&#128;&#x85;&#150;&#x9F;", "\u20AC\u2026\u2013\u0178"},
        TextCase{"c1_without_remap_stays", "&#x81;&#x9D;", "\u0081\u009D"},
        TextCase{"control_stays", "&#9;&#10;", "\t\n"}, TextCase{"once_only", "&amp;lt;", "&lt;"},
        TextCase{"after_gbk_text", "简介&amp;目录", "简介&目录"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlEntityTableTest, HoldsTheWholeListInOrder) {
    const auto table = HtmlEntityTable();
    ASSERT_EQ(table.size(), 2231u);
    for (std::size_t i = 1; i < table.size(); ++i) {
        EXPECT_LT(HtmlEntityName(table[i - 1]), HtmlEntityName(table[i]));
    }
}

class TidyWhitespaceTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TidyWhitespaceTest, Tidies) {
    const TextCase& c = GetParam();
    SKIP_UNLESS_REPRESENTABLE(c.text);
    EXPECT_EQ(Out(TidyWhitespace(In(c.text))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TidyWhitespaceTest,
    ::testing::Values(
        TextCase{"indented_word", "\n  目录\n  ", "目录"},
        TextCase{"runs_become_one_space", "a \t  b\t\tc", "a b c"},
        TextCase{"trimmed", "  a b  ", "a b"},
        TextCase{"no_break_spaces", "第\u00A01\u00A0\u00A0章 \u00A0简介", "第 1 章 简介"},
        TextCase{"no_break_space_at_ends", "\u00A0x\u00A0", "x"},
        TextCase{"line_breaks_stay", "第一段。\n第二段。", "第一段。\n第二段。"},
        TextCase{"lines_trimmed", "  第一段。  \n   第二段。  ", "第一段。\n第二段。"},
        TextCase{"blank_lines_dropped", "a\n\n  \n\u00A0\nb\n\n", "a\nb"},
        TextCase{"crlf_and_cr", "a\r\n\r\nb\rc", "a\nb\nc"},
        TextCase{"kept_tags_untouched", "<p>第一段。</p>\n  <p>第二段。<br>\n  续</p>",
                 "<p>第一段。</p>\n<p>第二段。<br>\n续</p>"},
        TextCase{"form_feed_and_vertical_tab", "a\f\vb", "a b"},
        TextCase{"only_blanks", " \t\n\u00A0 ", ""}, TextCase{"empty", "", ""},
        TextCase{"full_width_space_is_text", "\u3000\u3000正文", "\u3000\u3000正文"},
        TextCase{"no_blank_inside_characters", "中文 emoji\U0001F600 \U00020000 é",
                 "中文 emoji\U0001F600 \U00020000 é"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes 81 30 84 32 of U+00A0 met across the boundary of two four-byte characters are not a
// blank: the second half of one character and the first half of the next stay as they are.
TEST(TidyWhitespaceBytesTest, NoBreakSpaceOnlyWhereACharacterStarts) {
    const std::string straddling = "\x81\x30\x81\x30\x84\x32\x81\x30";
    EXPECT_EQ(TidyWhitespace(straddling), straddling);
    EXPECT_EQ(TidyWhitespace(std::string("a\x81\x30\x84\x32"
                                         "b")),
              "a b");
    // A second byte below 0x40 ends no two-byte character, and a truncated sequence is kept.
    EXPECT_EQ(TidyWhitespace(std::string("\xD6\n\xD0")), "\xD6\n\xD0");
    EXPECT_EQ(TidyWhitespace(std::string("x \x81\x30")), "x \x81\x30");
}

// A data rule between <td> and </td>, cleaned with the given switches.
std::string Value(const std::string& cell, bool entity, bool trim, const std::string& repText = "",
                  const std::string& kHtml = "", const std::string& dHtml = "") {
    RlTNode node;
    node.rName = "v";
    node.rlBegin = "<td>";
    node.rlEnd = "</td>";
    node.bEntity = entity;
    node.bTrim = trim;
    node.repText = In(repText);
    node.kHtml = kHtml;
    node.dHtml = dHtml;
    node.bExt = "[";
    node.eExt = "]";
    node.fid = "0";
    RuleList rules;
    rules.Append("1", std::make_unique<TRule>(node));
    ExtractContext context;
    context.rules = &rules;
    const std::string page = In("<td>" + cell + "</td>");
    EXPECT_NE(ExtractRecord(context, "http://host/", page, "0", 0), 0);
    return Out(rules.Rule(0).Node().value);
}

TEST(ValueCleaningTest, BothOffKeepTheValueAsBefore) {
    const std::string cell = "\n  <b>第&nbsp;1&nbsp;章</b> &amp; 目录\n  ";
    EXPECT_EQ(Value(cell, false, false), "[\n  第&nbsp;1&nbsp;章 &amp; 目录\n  ]");
}

TEST(ValueCleaningTest, EntitiesAfterTagsThenBlanksThenReplacementsThenAffixes) {
    SKIP_UNLESS_REPRESENTABLE("\u00A0");
    const std::string cell = "\n  <b>第&nbsp;1&nbsp;章</b> &amp; 目录\n  ";
    EXPECT_EQ(Value(cell, true, false), "[\n  第\u00A01\u00A0章 & 目录\n  ]");
    EXPECT_EQ(Value(cell, false, true), "[第&nbsp;1&nbsp;章 &amp; 目录]");
    EXPECT_EQ(Value(cell, true, true), "[第 1 章 & 目录]");
    // Decoded markup is text: it is not taken for a tag.
    EXPECT_EQ(Value("&lt;b&gt;x&lt;/b&gt;", true, true), "[<b>x</b>]");
    // The replacements see the tidied text: its single spaces.
    EXPECT_EQ(Value(" a  &amp;  b ", true, true, "□&□$+|"), "[a+b]");
}

TEST(ValueCleaningTest, KeptParagraphsKeepTheirLines) {
    const std::string cell = "\n  <p>第一段。</p>\n  <p>第二段。</p>\n";
    EXPECT_EQ(Value(cell, true, true, "", "p", "[script]"), "[<p>第一段。</p>\n<p>第二段。</p>]");
    EXPECT_EQ(Value(cell, true, true), "[第一段。\n第二段。]");
}

} // namespace
