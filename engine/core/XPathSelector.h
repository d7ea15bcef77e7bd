// A selector compiled to an XPath 1.0 expression of libxml2 (a CSS selector after its
// translation), as the page documents run it.
#pragma once

#include "HtmlSelection.h"

#include <cstdint>

typedef struct _xmlXPathCompExpr* xmlXPathCompExprPtr;

namespace tarvik {

class XPathSelector final : public HtmlSelector {
public:
    // Null and a sentence for the user when `xpath` (UTF-8) does not compile; `css` is the
    // selector it was translated from, if any, for the message.
    static std::unique_ptr<XPathSelector> Compile(const std::string& xpath, bool fromCss,
                                                  std::string& error);
    ~XPathSelector() override;
    XPathSelector(const XPathSelector&) = delete;
    XPathSelector& operator=(const XPathSelector&) = delete;

    xmlXPathCompExprPtr Expression() const { return m_expression; }
    // Tells selectors apart for the documents' caches, even one made where another was freed.
    std::uint64_t Serial() const { return m_serial; }

private:
    explicit XPathSelector(xmlXPathCompExprPtr expression);

    xmlXPathCompExprPtr m_expression;
    std::uint64_t m_serial;
};

// Sets up libxml2 once for every thread; called before any parse or compile.
void InitXmlLibrary();

} // namespace tarvik
