// Cleaning a value: tag lists, replacement lists and their stored form.
#include "ReferenceTagStripper.h"
#include "ReplacementList.h"
#include "Replacements.h"
#include "TagStripper.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tarvik;

namespace {

struct TagCase {
    const char* name;
    std::string text;
    std::string dHtml;
    std::string kHtml;
    std::string expected;
};

class StripTagsTest : public ::testing::TestWithParam<TagCase> {};

// Each case is one direct call with the case's two tag lists; no state is shared between cases,
// and the name field only becomes the test name through the lambda at the end of the
// instantiation.
TEST_P(StripTagsTest, Strips) {
    const TagCase& c = GetParam();
    EXPECT_EQ(StripTags(c.text, c.dHtml, c.kHtml), c.expected);
}

// Traced through the cases: with an empty delete list every tag goes, whatever the keep list holds
// ("empty_delete_wins"); a delete entry matches as a name prefix, so "b" also takes "<br>" and "a"
// takes "<abbr>"; a bracketed entry such as "[script]" also removes the content up to the matching
// nested close; with a non-empty delete list and a keep list, the kept tags stay and are rewritten
// in the entry's case.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripTagsTest,
    ::testing::Values(TagCase{"both_empty_delete_all", "<i>x</i><br>y", "", "", "xy"},
                      TagCase{"delete_named_keep_rest", "<i>x</i><br>y", "i", "", "x<br>y"},
                      TagCase{"keep_named_delete_rest", "<i>x</i><br>y", "font", "br", "x<br>y"},
                      TagCase{"empty_delete_wins", "<i>x</i><br>y", "", "br", "xy"},
                      TagCase{"name_is_a_prefix", "<b>x</b><br>y", "b", "", "xy"},
                      TagCase{"a_marks_abbr", "<abbr>x</abbr><p>", "a", "", "x<p>"},
                      TagCase{"with_content_nested", "a<script>s<script>t</script>u</script>b",
                              "[script]", "", "ab"},
                      TagCase{"without_content", "a<script>s<script>t</script>u</script>b",
                              "script", "", "astub"},
                      TagCase{"entry_in_brackets", "<a href=1>x</a><b>y", "<a>", "", "x<b>y"},
                      TagCase{"second_entry", "<a>x</a><b>y</b><i>z", "a|b", "", "xy<i>z"},
                      TagCase{"kept_tag_takes_entry_case", "A<BR>B", "font", "br", "A<br>B"},
                      TagCase{"keep_entry_in_brackets", "<P>x<b>", "font", "<p>", "<p>x"},
                      TagCase{"ends_inside_tag", "x<a href=1", "", "", "x@D&lt;a href=1"},
                      TagCase{"lone_less_than", "3 < 5 and 6 > 4", "", "", "3  4"},
                      TagCase{"mark_text_on_page", "a@D&lt;b>c", "i", "", "ac"},
                      TagCase{"mark_text_folds", "a@d&LT;b>c", "i", "", "ac"},
                      TagCase{"unclosed_content_tag", "a<script>s", "[script]", "", "as"},
                      TagCase{"content_tag_any_name_closes", "a<div>b</i>c", "[div]|[i]", "", "ac"},
                      TagCase{"mark_completed_by_splice", "@D&@D&lt;x>lt;y>z", "i", "", "z"},
                      TagCase{"no_tags", "plain \xD6\xD0", "", "", "plain \xD6\xD0"},
                      TagCase{"empty_value", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Values and tag lists made of the pieces the marking and deletion react to: tags, "_" tags,
// mark texts in any case, "@" alone, lead bytes that pair a "<" off as a second byte, and ">".
TEST(StripTagsDifferentialTest, RandomCasesAgreeWithTheStepByStepForm) {
    // pick draws uniformly by index, so the repeated "<" and ">" entries make those pieces several
    // times as likely as the rest.
    const std::vector<std::string> pieces = {
        "<",    "<",    "<",          ">",      ">",      "</",     "<_",     "</_",
        "_",    "/",    "a",          "b",      "B",      "x",      " ",      "\xD6\xD0",
        "\xB0", "\x81", "\xFE",       "@D&lt;", "@d&LT;", "@K&lt;", "@k&lt;", "@",
        "@D&",  "lt;",  "<a href=1>", "</a>",   "<br>",   "<b>",    "</b>"};
    // The four empty entries weight the empty list, which deletes every tag, most heavily; the
    // others probe empty entries ("|", "<>", "[]") and letter case ("A").
    const std::vector<std::string> deleteLists = {"",  "",    "",    "",      "<>",  "|a", "[]",
                                                  "a", "b|a", "[a]", "[b]|a", "<b>", "|",  "A"};
    // The two empty entries make an empty keep list the most common draw.
    const std::vector<std::string> keepLists = {"", "", "b", "a|b", "<B>", "br", "|"};
    // A fixed seed makes every run draw the same cases, so a failure printed below replays
    // exactly.
    std::mt19937 random(20240602);
    auto pick = [&random](const std::vector<std::string>& from) {
        return from[random() % from.size()];
    };
    for (int i = 0; i < 60000; ++i) {
        // Half of the values hold no "@", as most values on real pages do.
        const bool withAt = random() % 2 == 0;
        std::string text;
        // From 0 to 23 pieces; a zero draw gives the empty value.
        for (int n = static_cast<int>(random() % 24); n > 0; --n) {
            const std::string piece = pick(pieces);
            // In a value drawn without "@", a piece that holds "@" is dropped, not replaced, so
            // those values come out shorter.
            if (withAt || piece.find('@') == std::string::npos) {
                text += piece;
            }
        }
        const std::string dHtml = pick(deleteLists);
        const std::string kHtml = pick(keepLists);
        // ASSERT stops at the first mismatch, and the message prints all three inputs so the
        // failing case can be added as a TagCase.
        ASSERT_EQ(StripTags(text, dHtml, kHtml), reference::StripTagsStepByStep(text, dHtml, kHtml))
            << "text '" << text << "' dHtml '" << dHtml << "' kHtml '" << kHtml << "'";
    }
}

// repText is the stored list: each entry ends with "|", and "$" splits the old text from the new.
struct ReplaceCase {
    const char* name;
    std::string text;
    std::string repText;
    std::string expected;
};

class ApplyReplacementsTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ApplyReplacementsTest, Applies) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(ApplyReplacements(c.text, c.repText), c.expected);
}

// The cases show how a list is applied: matching ignores letter case; entries run in list order,
// each on the previous result ("in_order": a→b, then b→c, gives "c"); an entry with no "$" deletes
// its old text; a second "$" and what follows it are dropped; "<-@->" and "#@#" read as "$" and
// "|"; an empty old text changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyReplacementsTest,
    ::testing::Values(ReplaceCase{"stored_space", "a b c", "\xA1\xF5$_|", "a_b_c"},
                      ReplaceCase{"full_width_space_first",
                                  "a\xA1\xA1"
                                  "b",
                                  "\xA1\xF5$_|", "a__b"},
                      ReplaceCase{"empty_list_keeps_full_width",
                                  "a\xA1\xA1"
                                  "b",
                                  "",
                                  "a\xA1\xA1"
                                  "b"},
                      ReplaceCase{"only_empty_entries",
                                  "a\xA1\xA1"
                                  "b",
                                  "|||",
                                  "a\xA1\xA1"
                                  "b"},
                      ReplaceCase{"any_entry_widens",
                                  "a\xA1\xA1"
                                  "b",
                                  "zz$y|", "a  b"},
                      ReplaceCase{"without_case", "ABC abc", "abc$x|", "x x"},
                      ReplaceCase{"escaped_dollar_and_bar", "a$b", "<-@->$#@#|", "a|b"},
                      ReplaceCase{"no_dollar_removes", "xabcx", "abc|", "xx"},
                      ReplaceCase{"in_order", "a", "a$b|b$c|", "c"},
                      ReplaceCase{"extra_pieces_ignored", "a", "a$b$c|", "b"},
                      ReplaceCase{"typed_square_matches_space", "x y", "x\xA1\xF5y$ok|", "ok"},
                      ReplaceCase{"new_text_square_is_space", "x", "x$\xA1\xF5|", " "},
                      ReplaceCase{"empty_old_text", "abc", "$x|", "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ListCase {
    const char* name;
    std::vector<ReplacementPair> pairs;
    std::string repText;
};

class ReplacementListTest : public ::testing::TestWithParam<ListCase> {};

// Both directions are checked, so each repText must be exactly what the encoder writes for its
// pairs.
TEST_P(ReplacementListTest, EncodesAndDecodesBack) {
    EXPECT_EQ(EncodeReplacementList(GetParam().pairs), GetParam().repText);
    EXPECT_EQ(DecodeReplacementList(GetParam().repText), GetParam().pairs);
}

// Encoding escapes "$" as "<-@->" and "|" as "#@#" on either side and ends every pair with "|". An
// empty new text still gets its "$", which is why "two_pairs" ends in "<-@->$|".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacementListTest,
    ::testing::Values(ListCase{"empty", {}, ""},
                      ListCase{"two_pairs",
                               {{"a\xA1\xF5"
                                 "b",
                                 "x|y"},
                                {"$", ""}},
                               "a\xA1\xF5"
                               "b$x#@#y|<-@->$|"},
                      ListCase{"escaped_both_ways", {{"a|b", "c$d"}}, "a#@#b$c<-@->d|"},
                      ListCase{"chinese", {{"\xD6\xD0", "\xCE\xC4"}}, "\xD6\xD0$\xCE\xC4|"}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding also accepts forms the encoder never writes: a last entry with no "|", an entry with no
// "$" (its new text is empty), empty entries (skipped), and a third piece (ignored). The escapes
// are undone after the split, so "<-@->#@#" reads as old text "$|".
TEST(DecodeReplacementListTest, ReadsLooseForms) {
    const std::vector<ReplacementPair> noNew = {{"abc", ""}};
    EXPECT_EQ(DecodeReplacementList("abc|"), noNew);
    EXPECT_EQ(DecodeReplacementList("abc"), noNew);
    EXPECT_TRUE(DecodeReplacementList("|||").empty());
    const std::vector<ReplacementPair> typedEscapes = {{"$|", "b"}};
    EXPECT_EQ(DecodeReplacementList("<-@->#@#$b$ignored|"), typedEscapes);
}

} // namespace
