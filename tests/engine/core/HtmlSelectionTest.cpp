// Selectors on small pages parsed as browsers parse them: what each CSS selector and XPath
// matches, the values and positions it gives, and the sentences of selectors that cannot be read.
#include "HtmlSelection.h"
#include "CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace tarvik;

namespace {

// One table row per selector check: the page is parsed, the selector of the given type is
// compiled, every match is taken over the whole document and the values are compared with
// `values`. An element match's value is its inner HTML as the parser rebuilt it, so implied tags
// and quoted attributes appear, as in "nested tables".
struct SelectCase {
    const char* name;
    const char* page; // UTF-8, turned into the engine's text as a fetched UTF-8 page is
    int type;
    const char* selector;
    const char* values; // every match's value in document order, joined by "|"
};

// Two links built so that each attribute operator splits them. For example, lang "en-US" and "en"
// both pass `|=en` but only "en" passes `=en`, and class "btn big" passes `~=big` while "big-btn"
// does not.
constexpr const char* Links =
    "<a href=\"http://x.com/a.pdf\" class=\"btn big\" lang=\"en-US\" title=\"Hello World\" "
    "data-x=\"Ab\">1</a><a href=\"/b.htm\" class=\"big-btn\" lang=\"en\">2</a>";
// Each item's text is its position, so an nth-child result reads directly as the positions it
// chose.
constexpr const char* Items = "<ul><li>1</li><li>2</li><li>3</li><li>4</li><li>5</li></ul>";
// The first div has a p child, the second has a p only as a grandchild, and the third has none and
// carries an unquoted id. This is the split that the :has cases rely on.
constexpr const char* Boxes =
    "<div><p>a</p></div><div><span><p>b</p></span></div><div id=c>c</div>";

constexpr int Css = SelectorType::Css;
constexpr int XPath = SelectorType::XPath;

// Expected values are UTF-8. The "empty" case expects an empty string for `<p></p>` and the
// comment itself for the comment-only p, so both count as empty. "decoded text" expects references
// decoded, while "escaped inner HTML" expects them re-escaped in the serialized markup.
const SelectCase SelectCases[] = {
    // The tree as an HTML5 parser builds it.
    {"implied tbody", "<table><tr><td>a</td></tr></table>", Css, "table > tbody > tr > td", "a"},
    {"implied tbody, XPath", "<table><tr><td>a</td></tr></table>", XPath,
     "//table/tbody/tr/td/text()", "a"},
    {"nested tables",
     "<table id=o><tr><td><table id=i><tr><td>x</td></tr></table></td><td>y</td></tr></table>", Css,
     "#o > tbody > tr > td", "<table id=\"i\"><tbody><tr><td>x</td></tr></tbody></table>|y"},
    {"inner table only", "<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>", Css,
     "td td", "x"},
    {"unclosed li", "<ul><li>a<li>b</ul>", Css, "li", "a|b"},
    {"unclosed p", "<p>x<p>y<div>z</div>", Css, "p", "x|y"},
    {"misnested formatting", "<p><b>1<i>2</b>3</i></p>", Css, "i", "2|3"},
    {"stray end tag", "<div>a</span>b</div>", Css, "div", "ab"},
    {"void and raw text", "<div>x<br>y<script>if (a<b) {}</script></div>", Css, "div",
     "x<br>y<script>if (a<b) {}</script>"},
    // Every attribute operator.
    {"attribute present", Links, Css, "a[href]", "1|2"},
    {"attribute equals", Links, Css, "a[lang=en]", "2"},
    {"attribute word", Links, Css, "a[class~=big]", "1"},
    {"attribute dash", Links, Css, "a[lang|=en]", "1|2"},
    {"attribute prefix", Links, Css, "a[href^=http]", "1"},
    {"attribute suffix", Links, Css, "a[href$=\".pdf\"]", "1"},
    {"attribute substring", Links, Css, "a[href*=\"b.\"]", "2"},
    {"attribute any case", Links, Css, "a[data-x=aB i]", "1"},
    {"attribute with blank", Links, Css, "a[title='Hello World']", "1"},
    {"class and id", Boxes, Css, "div#c, .none", "c"},
    // Structural pseudo-classes.
    {"nth-child 2n+1", Items, Css, "li:nth-child(2n+1)", "1|3|5"},
    {"nth-child even", Items, Css, "li:nth-child(even)", "2|4"},
    {"nth-child -n+2", Items, Css, "li:nth-child(-n+2)", "1|2"},
    {"nth-child 3", Items, Css, "li:nth-child(3)", "3"},
    {"nth-last-child", Items, Css, "li:nth-last-child(2)", "4"},
    {"first and last", Items, Css, "li:first-child, li:last-child", "1|5"},
    {"of type", "<div><p>a</p><span>s</span><p>b</p></div>", Css,
     "p:first-of-type, p:nth-of-type(2)", "a|b"},
    {"not", Items, Css, "li:not(:first-child):not(:nth-child(n+3))", "2"},
    {"has child", Boxes, Css, "div:has(> p)", "<p>a</p>"},
    {"has descendant", Boxes, Css, "div:has(p) p", "a|b"},
    {"has not", Boxes, Css, "div:not(:has(p))", "c"},
    {"empty", "<p></p><p>x</p><p><!-- c --></p>", Css, "p:empty", "|<!-- c -->"},
    {"adjacent sibling", "<h1>t</h1><p>a</p><p>b</p>", Css, "h1 + p", "a"},
    {"general sibling", "<p>0</p><h1>t</h1><p>a</p><p>b</p>", Css, "h1 ~ p", "a|b"},
    // parsel's pseudo-elements.
    {"text of the element", "<p>a<b>b</b>c</p>", Css, "p::text", "a|c"},
    {"text below the element", "<p>a<b>b</b>c</p>", Css, "p ::text", "a|b|c"},
    {"attribute value", Links, Css, "a::attr(href)", "http://x.com/a.pdf|/b.htm"},
    {"decoded text", "<p>&amp;&lt; x&nbsp;y</p>", Css, "p::text", "&< x\u00A0y"},
    {"escaped inner HTML", "<p title='a\"b'>&amp;&lt; x&nbsp;y</p>", XPath, "/html/body",
     "<p title=\"a&quot;b\">&amp;&lt; x&nbsp;y</p>"},
    // XPath 1.0.
    {"XPath text()", Items, XPath, "//li[position() > 3]/text()", "4|5"},
    {"XPath @href", Links, XPath, "//a/@href", "http://x.com/a.pdf|/b.htm"},
    {"XPath contains()", Links, XPath, "//a[contains(@href, 'pdf')]/text()", "1"},
    {"XPath normalize-space()", "<p>  a \n  b  </p>", XPath, "normalize-space(//p)", "a b"},
    {"XPath number", Items, XPath, "count(//li)", "5"},
    {"XPath boolean", Items, XPath, "boolean(//li)", "true"},
    {"XPath nothing", Items, XPath, "//table", ""},
};

// Each value is converted from engine text to UTF-8 and the values are joined with "|". No matches
// gives "", and an empty value still takes its separator, as in "|<!-- c -->".
std::string Joined(const std::vector<HtmlMatch>& matches) {
    std::string joined;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        joined += (i ? "|" : "") + Gb18030ToUtf8(matches[i].value);
    }
    return joined;
}

// Each SelectCases row runs as its own test.
class SelectTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectTest, MatchesAsBrowsersDo) {
    const SelectCase& c = GetParam();
    std::string error;
    // Compile returns null when the selector cannot be read and writes the reason into error,
    // which the assertion prints.
    const auto selector = PageHtmlEngine().Compile(c.type, c.selector, error);
    ASSERT_NE(selector, nullptr) << error;
    // The strict conversion is used to turn the UTF-8 page into engine text.
    const auto document = PageHtmlEngine().Parse(Utf8ToGb18030Strict(c.page));
    ASSERT_NE(document, nullptr);
    // A null scope searches the whole document. The tests below pass a node to search only inside
    // it.
    EXPECT_EQ(Joined(document->SelectAll(*selector, nullptr)), c.values);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "nth-child 2n+1" becomes "nth_child_2n_1".
INSTANTIATE_TEST_SUITE_P(Cases, SelectTest, ::testing::ValuesIn(SelectCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
});

// Positions are 1-based byte offsets into the engine text, and end is one past the last byte, so
// substr(start - 1, end - start) gives back the match.
TEST(HtmlSelection, PositionsAreInTheEngineText) {
    // "中文" is four bytes in the engine text and six in UTF-8; the emoji four and four.
    const std::string page = Utf8ToGb18030Strict("中文<p id=x>值</p>\U0001F600<p>b</p>");
    const auto document = PageHtmlEngine().Parse(page);
    std::string error;
    const auto p = PageHtmlEngine().Compile(Css, "p", error);
    const auto text = PageHtmlEngine().Compile(Css, "p::text", error);
    const auto id = PageHtmlEngine().Compile(Css, "p::attr(id)", error);
    ASSERT_TRUE(document && p && text && id);
    HtmlMatch match;
    ASSERT_TRUE(document->SelectFirstFrom(*p, 0, match));
    // "中文" takes bytes 1 to 4, so the first `<p` starts at 5.
    EXPECT_EQ(match.start, 5);
    // The match covers 8 bytes of `<p id=x>`, 2 of the character and 4 of `</p>`, which is 14
    // bytes.
    EXPECT_EQ(match.end, 5 + 14);
    EXPECT_EQ(page.substr(match.start - 1, match.end - match.start),
              Utf8ToGb18030Strict("<p id=x>值</p>"));
    EXPECT_EQ(match.value, Utf8ToGb18030Strict("值"));
    // text is false for an element match and true for a ::text match.
    EXPECT_FALSE(match.text);
    // Searching from 6 skips the first p, which starts at 5. The first p ends at 19, the emoji
    // fills 19 to 22, and the second p starts at 23.
    ASSERT_TRUE(document->SelectFirstFrom(*p, 6, match));
    EXPECT_EQ(match.start, 23);
    EXPECT_EQ(match.value, "b");
    // From 24 no p start remains.
    EXPECT_FALSE(document->SelectFirstFrom(*p, 24, match));
    ASSERT_TRUE(document->SelectFirstFrom(*text, 0, match));
    // The text follows the 8-byte start tag: 5 + 8 = 13, and it ends two bytes later at 15.
    EXPECT_EQ(match.start, 13);
    EXPECT_EQ(match.end, 15);
    EXPECT_TRUE(match.text);
    ASSERT_TRUE(document->SelectFirstFrom(*id, 0, match));
    // An attribute match reports the position of its element.
    EXPECT_EQ(match.start, 5);
    EXPECT_EQ(match.value, "x");
}

TEST(HtmlSelection, SelectsInsideAnElement) {
    const auto document =
        PageHtmlEngine().Parse("<div class=r><b>1</b></div><div class=r><i>2</i><b>3</b></div>");
    std::string error;
    const auto rows = PageHtmlEngine().Compile(Css, "div.r", error);
    const auto bold = PageHtmlEngine().Compile(Css, "b::text", error);
    const auto relative = PageHtmlEngine().Compile(XPath, "./b", error);
    const auto italic = PageHtmlEngine().Compile(Css, "i", error);
    ASSERT_TRUE(document && rows && bold && relative && italic);
    const std::vector<HtmlMatch> all = document->SelectAll(*rows, nullptr);
    ASSERT_EQ(all.size(), 2u);
    HtmlMatch match;
    // Searching inside the second row finds "3", although the first row's b ("1") comes earlier in
    // the document.
    ASSERT_TRUE(document->SelectFirstIn(*bold, all[1].node, match));
    EXPECT_EQ(match.value, "3");
    // The relative XPath is evaluated with the second row as its context node.
    EXPECT_EQ(Joined(document->SelectAll(*relative, all[1].node)), "3");
    EXPECT_FALSE(document->SelectFirstIn(*italic, all[0].node, match));
    // Locating from 2 passes the first row, which starts at 1, and returns the second row's node
    // with no value.
    ASSERT_TRUE(document->LocateFirstFrom(*rows, 2, match));
    EXPECT_EQ(match.node, all[1].node);
    EXPECT_TRUE(match.value.empty());
}

TEST(HtmlSelection, UnreadableSelectorsAreExplained) {
    struct Bad {
        int type;
        const char* selector;
    };
    // Each entry must be refused. The entries cover an empty text, an unclosed bracket, an
    // unsupported pseudo-class or pseudo-element, a dangling combinator, a bad nth argument, more
    // selector after ::text, a complex argument to :not, a namespace prefix, a stray parenthesis,
    // an unclosed XPath predicate or string, and the type 3.
    const Bad bad[] = {
        {Css, ""},
        {Css, "a["},
        {Css, "a[href"},
        {Css, "a:hover"},
        {Css, "p::before"},
        {Css, "a >"},
        {Css, "li:nth-child(x)"},
        {Css, "p::text b"},
        {Css, "a:not(b c)"},
        {Css, ":first-of-type"},
        {Css, "svg|a"},
        {Css, "a)"},
        {XPath, ""},
        {XPath, "//a["},
        {XPath, "//a[@href = 'x]"},
        {3, "a"},
    };
    // Each message must be non-empty and contain the word for selector, whatever text the library
    // adds.
    for (const Bad& b : bad) {
        const std::string error = SelectorSyntaxError(b.type, b.selector);
        EXPECT_FALSE(error.empty()) << b.selector;
        // A sentence for the user in Chinese, whatever the library adds.
        EXPECT_NE(error.find("选择器"), std::string::npos) << b.selector << ": " << error;
    }
    // An empty result means the selector can be read.
    EXPECT_EQ(SelectorSyntaxError(Css, "a[href$='.pdf' i] > b:nth-child(2n+1)::text"), "");
    EXPECT_EQ(SelectorSyntaxError(XPath, "//a[contains(@href, \"x\")]/@href"), "");
    // "a[href" has 6 characters, so the missing "]" is reported at character 7.
    EXPECT_EQ(SelectorSyntaxError(Css, "a[href"), "CSS 选择器第 7 个字符处缺少“]”");
    // "//a[" has 4 characters, so the error is at 5, and the library's own message follows in
    // parentheses.
    EXPECT_EQ(SelectorSyntaxError(XPath, "//a["),
              "XPath 选择器第 5 个字符处有误（Invalid expression）");
    // 5000 letters are refused, although each one alone is valid in a type name.
    EXPECT_NE(SelectorSyntaxError(Css, std::string(5000, 'a')), "");
}

// Workers parse and select at the same time, each with its own selectors.
TEST(HtmlSelection, WorkersSelectAtTheSameTime) {
    // Shared by every worker and only read.
    const std::string page = Utf8ToGb18030Strict(Items);
    // One slot per worker, so no two threads write the same string.
    std::vector<std::string> results(4);
    std::vector<std::thread> workers;
    for (std::string& result : results) {
        // Each worker compiles its own selectors and parses its own documents.
        workers.emplace_back([&page, &result] {
            std::string error;
            const auto odd = PageHtmlEngine().Compile(Css, "li:nth-child(odd)::text", error);
            const auto count = PageHtmlEngine().Compile(XPath, "count(//li)", error);
            // If a compile failed, the loop never runs and the empty result fails the final check.
            for (int i = 0; i < 50 && odd && count; ++i) {
                const auto document = PageHtmlEngine().Parse(page);
                // The odd items are 1, 3 and 5, and count gives 5, so each result is "1|3|5/5".
                result = Joined(document->SelectAll(*odd, nullptr)) + "/" +
                         Joined(document->SelectAll(*count, nullptr));
            }
        });
    }
    // All threads are joined before the results are read.
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(results, std::vector<std::string>(4, "1|3|5/5"));
}

// 3000 nested divs; the page must parse and still be searchable.
TEST(HtmlSelection, DeepNestingIsFlattened) {
    std::string page;
    for (int i = 0; i < 3000; ++i) {
        page += "<div>";
    }
    // No end tags follow; the text sits inside the deepest div.
    page += "x";
    const auto document = PageHtmlEngine().Parse(page);
    std::string error;
    const auto deepest = PageHtmlEngine().Compile(XPath, "//text()", error);
    ASSERT_TRUE(document && deepest);
    HtmlMatch match;
    // The single text node is found at the bottom of the nesting.
    ASSERT_TRUE(document->SelectFirstFrom(*deepest, 0, match));
    EXPECT_EQ(match.value, "x");
}

} // namespace
