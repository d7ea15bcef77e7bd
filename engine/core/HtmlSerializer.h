// An element's inner HTML written the way browsers write innerHTML, from the parsed tree.
#pragma once

#include <string>

typedef struct _xmlNode xmlNode;

namespace tarvik {

class HtmlSerializer final {
public:
    // The children of `parent` (an element or the document), in UTF-8, appended to `out`.
    static void AppendInnerHtml(const xmlNode* parent, std::string& out);
};

} // namespace tarvik
