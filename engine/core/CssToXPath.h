// CSS selectors as the browsers' query functions read them, plus parsel's ::text and
// ::attr(name), rewritten as XPath 1.0 for the XPath engine to run.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// Longest selector read, in bytes, and deepest nesting of :not(), :is() and :has().
constexpr std::size_t MaxSelectorBytes = 4096;
constexpr int MaxSelectorNesting = 16;

class CssToXPath final {
public:
    // The XPath of a UTF-8 selector, relative to its context node (`descendant-or-self::...`),
    // so the same expression searches a whole page from its root or one element from itself.
    // False and a sentence for the user in `error` when the selector cannot be read.
    static bool Translate(std::string_view css, std::string& xpath, std::string& error);
};

} // namespace tarvik
