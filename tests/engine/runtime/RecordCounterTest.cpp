// What the seeding expects of a page is what the extraction then cuts from it: for markers, a
// record selector (nested matches included) and a first rule cut by selector, the count equals
// the records ExtractRecord finds; a selector that cannot be read counts nothing.
#include "RecordCounter.h"

#include "HtmlSelection.h"
#include "RecordExtractor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvik::test {
namespace {

struct CountCase {
    const char* name;
    const char* page;
    int recordSelType;
    const char* recordSelector;
    int ruleSelType; // of the one data rule after a fixed value
    const char* begin;
    const char* end;
    const char* selector;
    int expected;
};

RuleList Rules(const CountCase& c) {
    RuleList rules;
    RlTNode fixed; // a fixed value first: never what is counted
    fixed.rType = RuleType::Fixed;
    fixed.rName = "来源";
    fixed.rlBegin = "站";
    fixed.fid = "0";
    rules.Append("1", std::make_unique<TRule>(fixed));
    RlTNode data;
    data.rName = "值";
    data.rlBegin = c.begin;
    data.rlEnd = c.end;
    data.rlSelType = c.ruleSelType;
    data.rlSelector = c.selector;
    data.fid = "0";
    rules.Append("2", std::make_unique<TRule>(data));
    return rules;
}

class RecordCounterTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(RecordCounterTest, CountsWhatTheExtractionCuts) {
    const CountCase& c = GetParam();
    RuleList rules = Rules(c);
    const RecordCounter counter(c.recordSelType, c.recordSelector, rules);
    EXPECT_EQ(counter.Count(c.page), c.expected);

    ExtractContext context;
    context.rules = &rules;
    context.recordSelType = c.recordSelType;
    context.recordSelector = c.recordSelector;
    int records = 0;
    for (int pos = ExtractRecord(context, "http://h/", c.page, "0", 0); pos != 0;
         pos = ExtractRecord(context, "http://h/", c.page, "0", pos)) {
        ++records;
    }
    EXPECT_EQ(records, c.expected);
}

constexpr int None = SelectorType::Markers;
constexpr int Css = SelectorType::Css;
constexpr int XPath = SelectorType::XPath;
constexpr const char* Items = "<ul><li><b>a</b></li><li><b>b</b></li><li>c</li></ul>";
constexpr const char* Nested =
    "<div class=i><div class=i><b>a</b></div></div><div class=i><b>b</b></div>";

INSTANTIATE_TEST_SUITE_P(
    Pages, RecordCounterTest,
    ::testing::Values(
        CountCase{"Markers", Items, None, "", None, "<b>", "</b>", "", 2},
        CountCase{"RecordSelector", Items, Css, "li", None, "", "", "", 3},
        CountCase{"RecordSelectorOverNestedElements", Nested, Css, "div.i", Css, "", "", "b", 2},
        CountCase{"RecordXPath", Items, XPath, "//li[b]", None, "<b>", "</b>", "", 2},
        CountCase{"FirstRuleBySelector", Items, None, "", Css, "", "", "li b::text", 2},
        CountCase{"FirstRuleOverNestedElements", Nested, None, "", Css, "", "", "div.i", 2},
        CountCase{"UnreadableSelector", Items, None, "", Css, "", "", "li[", 0},
        CountCase{"NothingSelected", Items, Css, "table tr", None, "", "", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvik::test
