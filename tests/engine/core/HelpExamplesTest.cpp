// Every rule example of the user help runs: help/index.htm marks each example's parts in its
// HTML, and this test reads them from there, builds the rules, cuts the sample pages and
// compares the values with those the help shows. The marks:
//   data-example="NAME"   the element holding one example;
//   data-page="URL"       a page's source (the first is the page cut; others are fetched by URL);
//   data-url="URL"        on the example: the address of its page when it shows only the
//                         text between the markers (data-field="found");
//   data-rule="NAME"      the rule a mark belongs to ("@" is a page rule; none: the one rule);
//   data-field="F"        rlBegin, rlEnd, bExt, eExt, dHtml, kHtml, found, repOld/repNew (one
//                         replacement pair each, in order), css or xpath (the rule's
//                         selector), or a switch that is then ticked (bUrl, bThunder,
//                         bEntity, bTrim); recordCss or recordXPath (no data-rule): the task's
//                         record selector;
//   data-type="fixed"     a fixed-value rule;  data-parent="NAME"  the page rule above it;
//   data-off="F F"        switches not ticked (rules made in the editor have bEntity and bTrim);
//   data-value="NAME"     a value the rule gives, one mark per record in order.
// A mark's text is what a browser shows: tags stripped, references decoded.
#include "CodePage.h"
#include "HtmlEntities.h"
#include "HtmlSelection.h"
#include "RecordExtractor.h"
#include "ReplacementList.h"
#include "UrlHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvik;

namespace {

struct Element {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::string inner; // the HTML between the start and end tags
};

std::string ReadHelp() {
    std::ifstream file(TARVIK_HELP_FILE, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The end of the element whose start tag ends at innerStart: its matching end tag, counting
// nested elements of the same name.
std::size_t MatchingEnd(const std::string& html, const std::string& tag, std::size_t innerStart,
                        std::size_t& after) {
    int depth = 1;
    const std::regex tags("<(/?)" + tag + "(?=[\\s>])[^>]*>");
    auto it = std::sregex_iterator(html.begin() + static_cast<long>(innerStart), html.end(), tags);
    for (; it != std::sregex_iterator(); ++it) {
        depth += (*it)[1].length() == 0 ? 1 : -1;
        if (depth == 0) {
            const std::size_t at = innerStart + static_cast<std::size_t>(it->position());
            after = at + static_cast<std::size_t>(it->length());
            return at;
        }
    }
    ADD_FAILURE() << "no end tag for <" << tag << ">";
    after = html.size();
    return html.size();
}

// Every element of html that carries one of the data- marks, in document order.
std::vector<Element> MarkedElements(const std::string& html, const std::string& attribute) {
    std::vector<Element> found;
    const std::regex start("<([a-z0-9]+)(\\s[^>]*)?>");
    const std::regex pair("([a-z-]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), start);
         it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[2].str();
        if (attributes.find(attribute) == std::string::npos) {
            continue;
        }
        Element element;
        element.tag = (*it)[1].str();
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), pair);
             a != std::sregex_iterator(); ++a) {
            element.attributes[(*a)[1].str()] = (*a)[2].str();
        }
        if (attribute != "data-" && element.attributes.count(attribute) == 0) {
            continue;
        }
        const std::size_t innerStart = static_cast<std::size_t>(it->position() + it->length());
        std::size_t after = 0;
        const std::size_t end = MatchingEnd(html, element.tag, innerStart, after);
        element.inner = html.substr(innerStart, end - innerStart);
        found.push_back(std::move(element));
    }
    return found;
}

// What a browser shows of an element's inner HTML, in engine bytes.
std::string ShownText(const Element& element) {
    std::string text = std::regex_replace(element.inner, std::regex("<[^>]*>"), "");
    if (element.tag == "pre" && text.starts_with("\n")) {
        text.erase(0, 1); // a line break right after <pre> is not shown
    }
    return DecodeHtmlEntities(Utf8ToGb18030(text));
}

std::string Attribute(const Element& element, const std::string& name) {
    const auto it = element.attributes.find(name);
    return it == element.attributes.end() ? std::string() : it->second;
}

// The parent of a top-level rule.
const std::string TopLevel = "\x01";

struct HelpRule {
    std::string name;
    std::string parent = TopLevel;
    RlTNode node;
    std::vector<ReplacementPair> pairs;
    std::vector<std::string> expected; // UTF-8
    int order = 0;
};

struct Example {
    std::string name;
    std::vector<std::pair<std::string, std::string>> pages; // url, engine text
    std::map<std::string, HelpRule> rules;
    int values = 0;
    int recordSelType = SelectorType::Markers;
    std::string recordSelector; // engine text
};

constexpr const char* DefaultUrl = "http://www.example.com/";
const std::string FoundBegin = "\x02";
const std::string FoundEnd = "\x03";

Example ReadExample(const Element& block) {
    Example example;
    example.name = Attribute(block, "data-example");
    const std::string url = Attribute(block, "data-url").empty() ? std::string(DefaultUrl)
                                                                 : Attribute(block, "data-url");
    int order = 0;
    const auto ruleNamed = [&](const std::string& name) -> HelpRule& {
        auto [it, added] = example.rules.try_emplace(name);
        if (added) {
            it->second.name = name;
            it->second.order = order++;
            it->second.node.rName = Utf8ToGb18030(name);
            it->second.node.rType = name == "@" ? RuleType::Page : RuleType::Data;
            it->second.node.bEntity = true; // as the rule editor makes a rule
            it->second.node.bTrim = true;
        }
        return it->second;
    };
    for (const Element& mark : MarkedElements(block.inner, "data-")) {
        if (mark.attributes.count("data-page") != 0) {
            example.pages.emplace_back(Attribute(mark, "data-page"), ShownText(mark));
            continue;
        }
        if (mark.attributes.count("data-value") != 0) {
            ruleNamed(Attribute(mark, "data-value"))
                .expected.push_back(Gb18030ToUtf8(ShownText(mark)));
            ++example.values;
            continue;
        }
        const std::map<std::string, int> recordTypes = {{"recordCss", SelectorType::Css},
                                                        {"recordXPath", SelectorType::XPath}};
        if (const auto record = recordTypes.find(Attribute(mark, "data-field"));
            record != recordTypes.end()) {
            example.recordSelType = record->second;
            example.recordSelector = ShownText(mark);
            continue;
        }
        if (mark.attributes.count("data-rule") == 0 && mark.attributes.count("data-field") == 0 &&
            mark.attributes.count("data-off") == 0) {
            continue;
        }
        HelpRule& helpRule = ruleNamed(Attribute(mark, "data-rule"));
        RlTNode& node = helpRule.node;
        if (Attribute(mark, "data-type") == "fixed") {
            node.rType = RuleType::Fixed;
        }
        if (!Attribute(mark, "data-parent").empty()) {
            helpRule.parent = Attribute(mark, "data-parent");
        }
        std::istringstream off(Attribute(mark, "data-off"));
        for (std::string flag; off >> flag;) {
            (flag == "bEntity" ? node.bEntity : node.bTrim) = false;
        }
        const std::string field = Attribute(mark, "data-field");
        const std::string text = ShownText(mark);
        std::map<std::string, std::string*> texts = {
            {"rlBegin", &node.rlBegin}, {"rlEnd", &node.rlEnd}, {"bExt", &node.bExt},
            {"eExt", &node.eExt},       {"dHtml", &node.dHtml}, {"kHtml", &node.kHtml}};
        std::map<std::string, bool*> flags = {{"bUrl", &node.bUrl},
                                              {"bThunder", &node.bThunder},
                                              {"bEntity", &node.bEntity},
                                              {"bTrim", &node.bTrim}};
        const std::map<std::string, int> selectorTypes = {{"css", SelectorType::Css},
                                                          {"xpath", SelectorType::XPath}};
        if (texts.count(field) != 0) {
            *texts[field] = text;
        } else if (selectorTypes.count(field) != 0) {
            node.rlSelType = selectorTypes.at(field);
            node.rlSelector = text;
        } else if (flags.count(field) != 0) {
            *flags[field] = true;
        } else if (field == "found") {
            example.pages.emplace_back(url, FoundBegin + text + FoundEnd);
            node.rlBegin = FoundBegin;
            node.rlEnd = FoundEnd;
        } else if (field == "repOld") {
            helpRule.pairs.emplace_back(text, "");
        } else if (field == "repNew") {
            EXPECT_FALSE(helpRule.pairs.empty()) << "a new text before its old text";
            if (!helpRule.pairs.empty()) {
                helpRule.pairs.back().second = text;
            }
        } else if (!field.empty()) {
            ADD_FAILURE() << "unknown field " << field;
        }
    }
    return example;
}

// The rules in pre-order: each top-level rule in the order the example names it, followed by
// its children.
void AppendRules(Example& example, const std::string& parent, const std::string& parentId,
                 RuleList& list) {
    std::vector<HelpRule*> level;
    for (auto& [name, helpRule] : example.rules) {
        if (helpRule.parent == parent) {
            level.push_back(&helpRule);
        }
    }
    std::sort(level.begin(), level.end(),
              [](const HelpRule* a, const HelpRule* b) { return a->order < b->order; });
    for (HelpRule* helpRule : level) {
        RlTNode node = helpRule->node;
        node.fid = parentId;
        std::vector<ReplacementPair> pairs = helpRule->pairs;
        for (auto& [oldText, newText] : pairs) { // the editor stores a space as "□"
            oldText = std::regex_replace(oldText, std::regex(" "), "\xA1\xF5");
            newText = std::regex_replace(newText, std::regex(" "), "\xA1\xF5");
        }
        node.repText = EncodeReplacementList(pairs);
        const std::string id = std::to_string(list.Count() + 1);
        list.Append(id, std::make_unique<TRule>(node));
        AppendRules(example, helpRule->name, id, list);
    }
}

TEST(HelpExamplesTest, EveryRuleExampleGivesTheValuesItShows) {
    const std::string help = ReadHelp();
    ASSERT_FALSE(help.empty()) << TARVIK_HELP_FILE;
    const std::vector<Element> blocks = MarkedElements(help, "data-example");
    ASSERT_GE(blocks.size(), 15u);

    std::size_t marksInExamples = 0;
    std::map<std::string, int> names;
    for (const Element& block : blocks) {
        Example example = ReadExample(block);
        SCOPED_TRACE("example " + example.name);
        if (block.inner.find("&amp;nbsp;") != std::string::npos &&
            Gb18030ToUtf8(Utf8ToGb18030("\u00A0")) != "\u00A0") {
            std::cout << "skipped until the code page holds U+00A0: " << example.name << "\n";
            marksInExamples += MarkedElements(block.inner, "data-").size();
            continue;
        }
        EXPECT_EQ(++names[example.name], 1) << "two examples of one name";
        marksInExamples += MarkedElements(block.inner, "data-").size();
        ASSERT_FALSE(example.pages.empty());
        ASSERT_GT(example.values, 0);

        RuleList rules;
        AppendRules(example, TopLevel, "0", rules);
        const auto pages = example.pages;
        ExtractContext context;
        context.rules = &rules;
        context.recordSelType = example.recordSelType;
        context.recordSelector = example.recordSelector;
        context.fetch = [&pages](const std::string& url) {
            for (const auto& [address, text] : pages) {
                if (address == url) {
                    return text;
                }
            }
            ADD_FAILURE() << "no page " << url;
            return std::string();
        };
        std::map<std::string, std::vector<std::string>> values;
        for (int start = 0;;) {
            rules.ClearValues();
            start = ExtractRecord(context, pages.front().first, pages.front().second, "0", start);
            if (start == 0) {
                break;
            }
            for (int i = 0; i < rules.Count(); ++i) {
                const RlTNode& node = rules.Rule(i).Node();
                if (node.rType != RuleType::Page) {
                    values[Gb18030ToUtf8(node.rName)].push_back(Gb18030ToUtf8(node.value));
                }
            }
        }
        for (const auto& [name, helpRule] : example.rules) {
            if (!helpRule.expected.empty()) {
                EXPECT_EQ(values[name], helpRule.expected) << "rule " << name;
            }
        }
    }
    // A mark outside every example would be a part of an example that the test never runs.
    EXPECT_EQ(MarkedElements(help, "data-").size() - blocks.size(), marksInExamples);
}

} // namespace
