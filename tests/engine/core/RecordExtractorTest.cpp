// Cutting records out of pages with rule trees, with linked pages served from a map.
#include "RecordExtractor.h"
#include "Base64.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tarvik;

namespace {

// One rule as a table row. fid is the id of the parent rule, with "0" for the top level. The
// fields after rlEnd have defaults, so a row may stop at any field.
struct RuleRow {
    std::string id;
    std::string fid;
    std::int32_t rType;
    std::string rlBegin;
    std::string rlEnd;
    std::string bExt = {};
    std::string eExt = {};
    bool bUrl = false;
    std::string dHtml = {};
    std::string kHtml = {};
    std::string repText = {};
    bool bThunder = false;
};

// The fixture holds one rule list, a context that points at it, a map of linked pages and counters
// of what the extractor called.
class RecordExtractorTest : public ::testing::Test {
protected:
    // Rebuilds the list in row order and rebinds the context to it. Any page fetched by URL comes
    // from m_pages, where an unknown URL gives an empty page, and each requested URL is recorded.
    void SetRules(const std::vector<RuleRow>& rows) {
        m_rules.Clear();
        for (const RuleRow& row : rows) {
            RlTNode node;
            node.fid = row.fid;
            node.rType = row.rType;
            node.rlBegin = row.rlBegin;
            node.rlEnd = row.rlEnd;
            node.bExt = row.bExt;
            node.eExt = row.eExt;
            node.bUrl = row.bUrl;
            node.dHtml = row.dHtml;
            node.kHtml = row.kHtml;
            node.repText = row.repText;
            node.bThunder = row.bThunder;
            m_rules.Append(row.id, std::make_unique<TRule>(node));
        }
        m_context.rules = &m_rules;
        m_context.fetch = [this](const std::string& url) {
            m_fetched.push_back(url);
            const auto page = m_pages.find(url);
            return page == m_pages.end() ? std::string() : page->second;
        };
        // m_starts counts record starts, including records that later fail.
        m_context.recordStart = [this] { ++m_starts; };
    }

    // Every record of the page, the way a worker calls for them: the values of each record.
    std::vector<std::vector<std::string>> ExtractAll(const std::string& url,
                                                     const std::string& page) {
        // ExtractRecord returns 0 when no record is found, and otherwise a nonzero position that
        // is passed back in to find the next record. Values are cleared after each record, so none
        // carries into the next.
        std::vector<std::vector<std::string>> records;
        m_rules.ClearValues();
        for (int p = ExtractRecord(m_context, url, page, "0", 0); p != 0;
             p = ExtractRecord(m_context, url, page, "0", p)) {
            records.push_back(Values());
            m_rules.ClearValues();
        }
        return records;
    }

    // Values come in list order, which is the order SetRules appended the rows in.
    std::vector<std::string> Values() const {
        std::vector<std::string> values;
        for (int i = 0; i < m_rules.Count(); ++i) {
            values.push_back(m_rules.Rule(i).Node().value);
        }
        return values;
    }

    RuleList m_rules;
    ExtractContext m_context;
    std::map<std::string, std::string> m_pages;
    std::vector<std::string> m_fetched;
    int m_starts = 0;
};

using Records = std::vector<std::vector<std::string>>;

// Rule 1's end `</td>` at byte 5 is also where rule 2's begin `</td><td>` starts, so the search
// resumes at the end marker instead of after it. 16 is the 1-based position of the last `</td>`,
// where rule 2's end starts, and no `<td>` follows it.
TEST_F(RecordExtractorTest, EndMarkerServesAsTheNextBeginMarker) {
    SetRules({{"1", "0", RuleType::Data, "<td>", "</td>"},
              {"2", "0", RuleType::Data, "</td><td>", "</td>"}});
    const std::string page = "<td>1</td><td>2</td>";
    EXPECT_EQ(ExtractRecord(m_context, "http://h/", page, "0", 0), 16);
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(ExtractRecord(m_context, "http://h/", page, "0", 16), 0);
    // The second call found no begin for rule 1, so it started no record.
    EXPECT_EQ(m_starts, 1);
}

// The first row matches although its tags are upper case, so markers match without regard to case.
// The Key rule wraps its value in "[" and "]" even when the value is empty. The Fixed rule's value
// is its rlBegin, and its rlEnd is not used.
TEST_F(RecordExtractorTest, ListPageYieldsOneRecordPerRow) {
    SetRules({{"1", "0", RuleType::Data, "<li><b>", "</b>"},
              {"2", "0", RuleType::Key, "<i>", "</i>", "[", "]"},
              {"3", "0", RuleType::Fixed, "\xD6\xD0", "ignored"}});
    const std::string page = "<ul><li><B>a</B><I>1</I><li><b>b</b><i></i><li><b>c</b></ul>";
    EXPECT_EQ(ExtractAll("http://h/", page),
              (Records{{"a", "[1]", "\xD6\xD0"}, {"b", "[]", "\xD6\xD0"}}));
    // The third row starts a record and then misses its second field.
    EXPECT_EQ(m_starts, 3);
}

// Rule 3 finds `<b>` but no `</b>`. Its value is emptied and the call returns 0, while rules 1 and
// 2 keep the values they got.
TEST_F(RecordExtractorTest, FailingRuleEmptiesItsValueAndEndsTheCall) {
    SetRules({{"1", "0", RuleType::Fixed, "f", ""},
              {"2", "0", RuleType::Data, "<a>", "</a>"},
              {"3", "0", RuleType::Data, "<b>", "</b>"}});
    // The stale values show that rule 2 is overwritten and rule 3 is cleared.
    m_rules.Rule(1).Node().value = "stale";
    m_rules.Rule(2).Node().value = "stale";
    EXPECT_EQ(ExtractRecord(m_context, "http://h/", "<a>x</a><b>y", "0", 0), 0);
    EXPECT_EQ(Values(), (std::vector<std::string>{"f", "x", ""}));
    EXPECT_EQ(m_starts, 1);
}

// Each case returns 0 with no record start. The case names give the reason. In "end_before_begin",
// `<a>` is searched for after `</a>` and is not found.
TEST_F(RecordExtractorTest, RecordsThatNeverStart) {
    const std::string page = "<a>x</a>";
    struct Case {
        const char* name;
        std::vector<RuleRow> rows;
    };
    const Case cases[] = {
        {"only_fixed", {{"1", "0", RuleType::Fixed, "v", ""}}},
        {"no_rules", {}},
        {"empty_begin", {{"1", "0", RuleType::Data, "", "</a>"}}},
        {"empty_end", {{"1", "0", RuleType::Data, "<a>", ""}}},
        {"begin_missing", {{"1", "0", RuleType::Data, "<z>", "</a>"}}},
        {"end_missing", {{"1", "0", RuleType::Data, "<a>", "</z>"}}},
        {"end_before_begin", {{"1", "0", RuleType::Data, "</a>", "<a>"}}},
    };
    for (const Case& c : cases) {
        SetRules(c.rows);
        m_starts = 0;
        EXPECT_EQ(ExtractRecord(m_context, "http://h/", page, "0", 0), 0) << c.name;
        EXPECT_EQ(m_starts, 0) << c.name;
    }
    // Even without a record, the Fixed rule still takes its value.
    SetRules(cases[0].rows);
    ExtractRecord(m_context, "http://h/", page, "0", 0);
    EXPECT_EQ(m_rules.Rule(0).Node().value, "v");
}

// "absolute_with_prefix_and_suffix" resolves "img/1.gif" against the page URL before adding the
// prefix and suffix. "tags_then_replacements" shows that tags are stripped before the
// replacements, so the `<b>` pair finds nothing. With dHtml "i", only `<i>` is stripped and the
// kept `<b>` becomes "x", which gives "xab". The thunder link is decoded, and the "AA" and "ZZ"
// around the address are dropped.
TEST_F(RecordExtractorTest, CleansInOrder) {
    struct Case {
        const char* name;
        RuleRow row;
        std::string page;
        std::string value;
    };
    const Case cases[] = {
        {"absolute_with_prefix_and_suffix",
         {"1", "0", RuleType::Data, "src=", ">", "P", "S", true},
         "<img src=img/1.gif>",
         "Phttp://host/d/img/1.gifS"},
        {"nothing_between_markers", {"1", "0", RuleType::Data, "[", "]", "P", "S"}, "[]", "PS"},
        {"blanks_kept", {"1", "0", RuleType::Data, "[", "]"}, "[ a ]", " a "},
        {"tags_then_replacements",
         {"1", "0", RuleType::Data, "[", "]", "", "", false, "", "", "<b>$x|"},
         "[<b>a<B>]",
         "a"},
        {"tags_kept_then_replaced",
         {"1", "0", RuleType::Data, "[", "]", "", "", false, "i", "", "<b>$x|"},
         "[<b>a<i>b]",
         "xab"},
        {"download_link_decoded",
         {"1", "0", RuleType::Data, "\"", "\"", "", "", false, "", "", "", true},
         "\"thunder://" + Base64Encode("AAhttp://h/f.zipZZ") + "\"",
         "http://h/f.zip"},
    };
    for (const Case& c : cases) {
        SetRules({c.row});
        // A nonzero return means the one rule made a record.
        EXPECT_NE(ExtractRecord(m_context, "http://host/d/p.htm", c.page, "0", 0), 0) << c.name;
        EXPECT_EQ(m_rules.Rule(0).Node().value, c.value) << c.name;
    }
}

TEST_F(RecordExtractorTest, PageRuleAppliesItsChildrenToTheLinkedPage) {
    SetRules({{"10", "0", RuleType::Data, "<h>", "</h>"},
              {"11", "0", RuleType::Page, "href=", ">", "", "?full"},
              {"12", "11", RuleType::Data, "<p>", "</p>"},
              {"13", "11", RuleType::Page, "<a ", ">"},
              {"14", "13", RuleType::Data, "<q>", "</q>"},
              {"15", "11", RuleType::Data, "<r>", "</r>"},
              {"16", "10", RuleType::Data, "<h>", "</h>"},
              {"17", "0", RuleType::Data, "<n>", "</n>"}});
    m_pages["http://h/d/x.htm?full"] = "<p>body</p><a deep.htm><r>R</r>";
    m_pages["http://h/d/deep.htm"] = "<q>Q</q><r>no</r><p>no</p>";
    const std::string page = "<h>T1</h> href=x.htm><n>N</n>";
    EXPECT_EQ(ExtractAll("http://h/d/list.htm", page),
              (Records{{"T1", "", "body", "", "Q", "R", "", "N"}}));
    // Each linked page is fetched once, in rule order.
    EXPECT_EQ(m_fetched,
              (std::vector<std::string>{"http://h/d/x.htm?full", "http://h/d/deep.htm"}));
    EXPECT_EQ(m_starts, 1);
}

// On page 1, rule 4 looks for `<c>` after "B" and fails, but rules 2, 3 and 5 keep their values
// and the record still counts. Page 2 is not in the map, so it is empty: every child gives "", and
// the record still yields "U".
TEST_F(RecordExtractorTest, FailingChildLeavesTheRestOfTheRecord) {
    SetRules({{"1", "0", RuleType::Page, "href=", ">"},
              {"2", "1", RuleType::Data, "<a>", "</a>"},
              {"3", "1", RuleType::Data, "<b>", "</b>"},
              {"4", "1", RuleType::Data, "<c>", "</c>"},
              {"5", "0", RuleType::Data, "<t>", "</t>"}});
    m_pages["http://host/1"] = "<a>A</a><c>C</c><b>B</b>";
    EXPECT_EQ(ExtractAll("http://host/", "href=1><t>T</t> href=2><t>U</t>"),
              (Records{{"", "A", "B", "", "T"}, {"", "", "", "", "U"}}));
    EXPECT_EQ(m_fetched, (std::vector<std::string>{"http://host/1", "http://host/2"}));
}

} // namespace
