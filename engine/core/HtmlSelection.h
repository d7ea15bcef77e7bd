// What the extractor asks of a page parsed as a browser parses it: selectors compiled once,
// pages parsed once, matches given as spans of the page text. The library that parses the HTML and
// runs the selectors stays behind this interface, so that it can be replaced.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// How a rule cuts (rules.rlSelType) and how a record selector is written (taskopts
// record_sel_type).
namespace SelectorType {
constexpr int Markers = 0; // begin and end markers; the only kind a rule had before selectors
constexpr int Css = 1;
constexpr int XPath = 2;
} // namespace SelectorType

// A selector compiled once. The XPath engine notes in it the functions it looked up while it runs,
// so each worker compiles its own.
class HtmlSelector {
public:
    virtual ~HtmlSelector() = default;
};

// One node a selector matched. Positions are 1-based in the page text as the engine holds it (the
// engine's code page), like the marker search's.
struct HtmlMatch {
    int start = 0;     // the first character of the matched element, text or attribute's element
    int end = 0;       // just past its last character, its end tag included
    std::string value; // an element's inner HTML; the text of ::text / text(); an attribute's value
    const void* node = nullptr; // the matched element, to select inside it; null for a string
    bool text = false; // the value is plain text (a text, an attribute, a string), not HTML
};

// One page, parsed once and shared by every rule and record cut from it.
class HtmlDocument {
public:
    virtual ~HtmlDocument() = default;
    // Every match in document order; inside `scope` (CSS relative to it, XPath with `.` as it)
    // when scope is not null, else in the whole page.
    virtual std::vector<HtmlMatch> SelectAll(const HtmlSelector& selector,
                                             const void* scope) const = 0;
    // The first match that starts at or after `from`; false when there is none.
    virtual bool SelectFirstFrom(const HtmlSelector& selector, int from,
                                 HtmlMatch& match) const = 0;
    // The first match inside `scope` (the whole page when null), without building the values
    // of the others; false when there is none.
    virtual bool SelectFirstIn(const HtmlSelector& selector, const void* scope,
                               HtmlMatch& match) const = 0;
    // As SelectFirstFrom but without the value: for the record selector, whose elements are cut
    // into rather than taken.
    virtual bool LocateFirstFrom(const HtmlSelector& selector, int from,
                                 HtmlMatch& match) const = 0;
};

class HtmlEngine {
public:
    virtual ~HtmlEngine() = default;
    // Null and a sentence for the user in `error` when the selector cannot be read. `text` is in
    // the engine's code page, as every rule field is; `error` is UTF-8, as every message is.
    virtual std::unique_ptr<HtmlSelector> Compile(int selectorType, std::string_view text,
                                                  std::string& error) const = 0;
    // `page` is in the engine's code page, whatever the site's charset was; pages longer than
    // MaxParsedPageBytes are parsed as far as that.
    virtual std::unique_ptr<HtmlDocument> Parse(std::string_view page) const = 0;
};

// The longest page parsed, in bytes of the engine's text; a longer page's rest is not seen.
constexpr std::size_t MaxParsedPageBytes = 16u << 20;

// The engine every worker, command and window uses.
const HtmlEngine& PageHtmlEngine();

// "" when the selector can be read, else why not, for the editors to show beside the field.
std::string SelectorSyntaxError(int selectorType, std::string_view text);

} // namespace tarvik
