// Selectors arrive in the engine's code page and go to UTF-8, the text of the parsed pages; a CSS
// selector becomes XPath first, so libxml2 runs both kinds.
#include "HtmlPageEngine.h"

#include "CodePage.h"
#include "CssToXPath.h"
#include "HtmlPageDocument.h"
#include "XPathSelector.h"

namespace tarvik {

// The type and the byte length are checked before any conversion, and the limit is in engine
// bytes. XPath made only of blanks is refused. CSS is translated to XPath first, and the last
// argument to XPathSelector::Compile tells the two kinds apart.
std::unique_ptr<HtmlSelector> HtmlPageEngine::Compile(int selectorType, std::string_view text,
                                                      std::string& error) const {
    error.clear();
    if (selectorType != SelectorType::Css && selectorType != SelectorType::XPath) {
        error = "未知的选择器类型 " + std::to_string(selectorType);
        return nullptr;
    }
    if (text.size() > MaxSelectorBytes) {
        error = "选择器太长（最多 " + std::to_string(MaxSelectorBytes) + " 字节）";
        return nullptr;
    }
    const std::string utf8 = Gb18030ToUtf8(text);
    if (selectorType == SelectorType::XPath) {
        if (utf8.find_first_not_of(" \t\r\n") == std::string::npos) {
            error = "XPath 选择器是空的";
            return nullptr;
        }
        return XPathSelector::Compile(utf8, false, error);
    }
    std::string xpath;
    if (!CssToXPath::Translate(utf8, xpath, error)) {
        return nullptr;
    }
    return XPathSelector::Compile(xpath, true, error);
}

std::unique_ptr<HtmlDocument> HtmlPageEngine::Parse(std::string_view page) const {
    return HtmlPageDocument::Parse(page);
}

// Built once, at the first call; C++ makes that initialisation thread-safe, and every caller then
// shares one engine.
const HtmlEngine& PageHtmlEngine() {
    static const HtmlPageEngine engine;
    return engine;
}

// Compiles and discards the selector, keeping only the message. Compile clears error first, so a
// readable selector gives "".
std::string SelectorSyntaxError(int selectorType, std::string_view text) {
    std::string error;
    PageHtmlEngine().Compile(selectorType, text, error);
    return error;
}

} // namespace tarvik
