// The page engine on gumbo and libxml2: pages parsed as browsers parse them, CSS translated to
// XPath, XPath run by libxml2.
#pragma once

#include "HtmlSelection.h"

namespace tarvik {

class HtmlPageEngine final : public HtmlEngine {
public:
    std::unique_ptr<HtmlSelector> Compile(int selectorType, std::string_view text,
                                          std::string& error) const override;
    std::unique_ptr<HtmlDocument> Parse(std::string_view page) const override;
};

} // namespace tarvik
