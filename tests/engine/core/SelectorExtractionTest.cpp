// Rules that cut by CSS selector or XPath: the walk that mixes them with marker rules, one
// record per element of a record selector, page rules to linked pages, and pages of every
// charset as the engine holds them.
#include "CodePage.h"
#include "HtmlSelection.h"
#include "RecordExtractor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tarvik;

namespace {

// Short names for the three selector kinds, so that each rule row fits on one line.
constexpr int Css = SelectorType::Css;
constexpr int XPath = SelectorType::XPath;
constexpr int Markers = SelectorType::Markers;

// One rule as a test writes it. An fid of "0" puts the rule at the top level, and "2" makes it a
// child of rule 2, which is how the page-rule test reads its fields from the linked page. Any
// field after selector may be left to its default.
struct Row {
    std::string id;
    std::string fid;
    std::int32_t rType;
    int selType;
    std::string selector; // the selector, or the begin marker
    std::string rlEnd = {};
    bool bUrl = false;
    bool bTrim = false;
};

class SelectorExtractionTest : public ::testing::Test {
protected:
    // Rebuilds the rule list and replaces the whole context, which drops any selections parsed
    // before. m_pages, m_fetched and m_starts are left as they are, so they count across every
    // SetRules call in one test.
    void SetRules(const std::vector<Row>& rows, int recordType = 0, std::string record = {}) {
        m_rules.Clear();
        for (const Row& row : rows) {
            RlTNode node;
            node.fid = row.fid;
            node.rType = row.rType;
            node.rlSelType = row.selType;
            (row.selType == Markers ? node.rlBegin : node.rlSelector) = row.selector;
            node.rlEnd = row.rlEnd;
            node.bUrl = row.bUrl;
            node.bTrim = row.bTrim;
            m_rules.Append(row.id, std::make_unique<TRule>(node));
        }
        m_context = ExtractContext{};
        m_context.rules = &m_rules;
        m_context.recordSelType = recordType;
        m_context.recordSelector = std::move(record);
        // Records every URL that is asked for. A URL with no page in m_pages gets an empty page
        // instead of a failure.
        m_context.fetch = [this](const std::string& url) {
            m_fetched.push_back(url);
            const auto page = m_pages.find(url);
            return page == m_pages.end() ? std::string() : page->second;
        };
        // Counted once for each record the extractor starts, which lets a test check how many
        // records a record selector made.
        m_context.recordStart = [this] { ++m_starts; };
    }

    // Every record of the page as a worker asks for them, values in UTF-8 joined by "|".
    std::vector<std::string> ExtractAll(const std::string& page) {
        // ExtractRecord returns the position to resume from, or 0 when no record is left, and that
        // position is passed back in for the next record. The calls counter stops a walk that
        // never ends after 99 records.
        std::vector<std::string> records;
        m_rules.ClearValues();
        int calls = 0;
        for (int p = ExtractRecord(m_context, Url, page, "0", 0); p != 0 && ++calls < 100;
             p = ExtractRecord(m_context, Url, page, "0", p)) {
            std::string values;
            bool first = true;
            // Values are joined in rule order, with page rules left out since their value is the
            // link they followed. Each value is turned back from the engine's code page into UTF-8
            // so the expectations can be written plainly.
            for (int i = 0; i < m_rules.Count(); ++i) {
                if (m_rules.Rule(i).Node().rType != RuleType::Page) {
                    values += (first ? "" : "|") + Gb18030ToUtf8(m_rules.Rule(i).Node().value);
                    first = false;
                }
            }
            records.push_back(values);
            // Cleared after each record, so a rule that finds nothing in the next record shows up
            // as an empty field and not as the value left from before.
            m_rules.ClearValues();
        }
        return records;
    }

    static constexpr const char* Url = "http://shop.test/list/index.htm";
    RuleList m_rules;
    ExtractContext m_context;
    std::map<std::string, std::string> m_pages;
    std::vector<std::string> m_fetched;
    int m_starts = 0;
};

// Three items, of which the second has no price span and the first has an entity in its link, so
// missing fields and URL decoding are both exercised.
constexpr const char* ItemList =
    "<ul><li class=item><a href='/p/1?a=1&amp;b=2'>Alpha</a><span class=price>10</span></li>"
    "<li class=item><a href='/p/2'>Beta</a></li>"
    "<li class=item><a href='/p/3'>Gamma</a><span class=price>30</span></li></ul>";

TEST_F(SelectorExtractionTest, RecordSelectorLeavesAMissingFieldEmpty) {
    SetRules({{"1", "0", RuleType::Data, Css, "a::text"},
              {"2", "0", RuleType::Data, Css, "a::attr(href)", {}, true},
              {"3", "0", RuleType::Data, XPath, ".//span[@class='price']/text()"}},
             Css, "li.item");
    // The record selector gives one record per li, three in all, and Beta's missing price is left
    // empty; it does not take Gamma's.
    EXPECT_EQ(
        ExtractAll(ItemList),
        (std::vector<std::string>{"Alpha|http://shop.test/p/1?a=1&b=2|10",
                                  "Beta|http://shop.test/p/2|", "Gamma|http://shop.test/p/3|30"}));
    EXPECT_EQ(m_starts, 3);
}

TEST_F(SelectorExtractionTest, MarkerRulesCutInsideTheRecordElement) {
    SetRules({{"1", "0", RuleType::Data, Markers, "class=price>", "</span>"},
              {"2", "0", RuleType::Data, Css, "a"}},
             XPath, "//li[@class='item']");
    // The marker cut is limited to the record element, so Beta gets an empty price even though a
    // later item holds one.
    EXPECT_EQ(ExtractAll(ItemList), (std::vector<std::string>{"10|Alpha", "|Beta", "30|Gamma"}));
}

// With no record selector, each rule takes its next match after the place where the previous rule
// left off, so the marker rule between the two selectors picks the plain cell of the same row.
TEST_F(SelectorExtractionTest, MarkersAndSelectorsMixInOneLevel) {
    const std::string page = "<table>"
                             "<tr><td class=t>T1</td><td>x1</td><td class=n>N1</td></tr>"
                             "<tr><td class=t>T2</td><td>x2</td><td class=n>N2</td></tr>"
                             "</table>";
    SetRules({{"1", "0", RuleType::Data, Css, "td.t::text"},
              {"2", "0", RuleType::Data, Markers, "<td>", "</td>"},
              {"3", "0", RuleType::Data, Css, "td.n"}});
    EXPECT_EQ(ExtractAll(page), (std::vector<std::string>{"T1|x1|N1", "T2|x2|N2"}));
}

// li:has(.price) picks only Alpha and Gamma. Rule 2's link is fetched, and rules 3 and 4 read that
// page. The page for /p/3 has no class=d paragraph, so that field stays empty.
TEST_F(SelectorExtractionTest, PageRuleFollowsASelectedLink) {
    m_pages["http://shop.test/p/1?a=1&b=2"] = "<h1>One</h1><p class=d>first</p>";
    m_pages["http://shop.test/p/3"] = "<h1>Three</h1>";
    SetRules({{"1", "0", RuleType::Data, Css, "a::text"},
              {"2", "0", RuleType::Page, Css, "a::attr(href)"},
              {"3", "2", RuleType::Data, Css, "h1::text"},
              {"4", "2", RuleType::Data, Markers, "class=d>", "</p>"}},
             Css, "li:has(.price)");
    EXPECT_EQ(ExtractAll(ItemList), (std::vector<std::string>{"Alpha|One|first", "Gamma|Three|"}));
    EXPECT_EQ(m_fetched,
              (std::vector<std::string>{"http://shop.test/p/1?a=1&b=2", "http://shop.test/p/3"}));
}

// Record two takes Beta and then the next price on, which is Gamma's 30. After that, no link
// follows, so there is no third record.
TEST_F(SelectorExtractionTest, WalkEndsWhereASelectorFindsNothing) {
    SetRules({{"1", "0", RuleType::Data, Css, "a::text"},
              {"2", "0", RuleType::Data, Css, "span.price::text"}});
    // The second record's price is the third item's: the walk takes the next match on.
    EXPECT_EQ(ExtractAll(ItemList), (std::vector<std::string>{"Alpha|10", "Beta|30"}));
}

// XPath results that are strings and not elements give no place to move on from, so the page
// yields exactly one record.
TEST_F(SelectorExtractionTest, StringResultsMakeOneRecordOfThePage) {
    SetRules({{"1", "0", RuleType::Data, XPath, "count(//li)"},
              {"2", "0", RuleType::Data, XPath, "normalize-space(//li[2])"}});
    EXPECT_EQ(ExtractAll(ItemList), (std::vector<std::string>{"3|Beta"}));
    EXPECT_TRUE(ExtractAll("").empty()); // an empty page has no strings either
}

// "head" matches the empty element the parser made, which gives one empty value. With a record
// selector of "head, body", head gives an empty record and body gives "x".
TEST_F(SelectorExtractionTest, EmptyElementsTheParserMadeAreTakenOnce) {
    // The parser makes html, head and body, all empty here, at the page's one position.
    SetRules({{"1", "0", RuleType::Data, Css, "head"}});
    EXPECT_EQ(ExtractAll("x"), (std::vector<std::string>{""}));
    SetRules({{"1", "0", RuleType::Data, Css, "::text"}}, Css, "head, body");
    EXPECT_EQ(ExtractAll("x"), (std::vector<std::string>{"", "x"}));
}

// A selector that cannot be parsed matches nothing, whether it is a field rule or the record
// selector, so no record comes out.
TEST_F(SelectorExtractionTest, UnreadableSelectorFindsNothing) {
    SetRules({{"1", "0", RuleType::Data, Css, "a["}});
    EXPECT_TRUE(ExtractAll(ItemList).empty());
    SetRules({{"1", "0", RuleType::Data, Css, "a::text"}}, Css, "li[");
    EXPECT_TRUE(ExtractAll(ItemList).empty());
}

// With marker rules only, the page is never parsed: the three links are cut by markers and no
// selections are built.
TEST_F(SelectorExtractionTest, MarkerOnlyTasksParseNothing) {
    SetRules({{"1", "0", RuleType::Data, Markers, "<a href='", "'"}});
    EXPECT_EQ(ExtractAll(ItemList).size(), 3u);
    EXPECT_EQ(m_context.selections, nullptr);
}

// Tags stripped (both tag lists empty strip them all), references decoded, blanks tidied.
TEST_F(SelectorExtractionTest, CleaningAppliesAsToMarkerCuts) {
    // The eighth field sets bTrim. bEntity has no column in Row, so it is set on the stored node
    // after SetRules.
    SetRules({{"1", "0", RuleType::Data, Css, "p", {}, false, true}});
    m_rules.Rule(0).Node().bEntity = true;
    EXPECT_EQ(ExtractAll("<p>  <b>bold</b> &amp; plain  </p>"),
              (std::vector<std::string>{"bold & plain"}));
}

// A page as the engine holds it, whatever charset it came in: a GBK page keeps its bytes, a
// UTF-8 page (or one whose charset was detected) is converted, and characters GBK lacks get
// GB18030's four-byte codes.
TEST_F(SelectorExtractionTest, PagesOfEveryCharset) {
    // The UTF-8 page holds an emoji and a no-break space that GBK lacks. Strict conversion must
    // give the emoji its four-byte code, which the assertion below checks before anything else
    // runs.
    const std::string utf8 = "<div><p class=v>笑\U0001F600\u00A0元</p><p class=w>中文</p></div>";
    const std::string fromUtf8 = Utf8ToGb18030Strict(utf8);
    const std::string gbk =
        "<div><p class=v>\xD0\xA6 \xD4\xAA</p><p class=w>\xD6\xD0\xCE\xC4</p></div>";
    ASSERT_NE(fromUtf8.find("\x94\x39\xFC\x36"), std::string::npos);
    SetRules({{"1", "0", RuleType::Data, Css, "p.v::text"},
              {"2", "0", RuleType::Data, XPath, "//p[@class='w']"}});
    EXPECT_EQ(ExtractAll(fromUtf8), (std::vector<std::string>{"笑\U0001F600\u00A0元|中文"}));
    EXPECT_EQ(ExtractAll(gbk), (std::vector<std::string>{"笑 元|中文"}));
    // A marker rule inside a record that a CSS selector picked, on the converted page whose
    // four-byte code comes before the cut.
    SetRules({{"1", "0", RuleType::Data, Markers, "<p class=w>", "</p>"}}, Css, "div:has(p.v)");
    EXPECT_EQ(ExtractAll(fromUtf8), (std::vector<std::string>{"中文"}));
}

// The second page has the same length and differs only in one word, so a parse cache that compared
// only size or address would return Alpha instead of Delta.
TEST_F(SelectorExtractionTest, EachPageIsParsedAgainOnlyWhenItChanges) {
    SetRules({{"1", "0", RuleType::Data, Css, "a::text"}}, Css, "li");
    EXPECT_EQ(ExtractAll(ItemList).size(), 3u);
    std::string other = ItemList;
    other.replace(other.find("Alpha"), 5, "Delta"); // same length, same place in memory or not
    EXPECT_EQ(ExtractAll(other).front(), "Delta");
}

} // namespace
