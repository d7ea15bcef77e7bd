// Tag processing written the plain way, step by step: mark the delete list's tags, then the keep
// list's, mark every other "<", remove each deletion mark from the first one again, then bring
// back the kept tags. The yardstick for the shortcuts of the real one.
#pragma once

#include "ReferenceSearch.h"
#include "TextReplace.h"
#include "TextSplit.h"

#include <string>
#include <string_view>

namespace tarvik::reference {

inline std::string Without(std::string text, std::string_view what) {
    return ReplaceAll(text, what, "");
}

inline bool HasAt(const std::string& text, int position, std::string_view what) {
    return position >= 1 &&
           text.compare(static_cast<std::size_t>(position) - 1, what.size(), what) == 0;
}

inline std::string StripTagsStepByStep(std::string text, std::string_view dHtml,
                                       std::string_view kHtml) {
    for (const std::string& entry : SplitText(dHtml, "|")) {
        const std::string bare = Without(Without(entry, ">"), "]");
        const bool withContent = bare.starts_with("[");
        const std::string name = Without(Without(bare, "["), "<");
        text = ReplaceAllNoCase(text, "<" + name, (withContent ? "@D&lt;_" : "@D&lt;") + name);
        text = ReplaceAllNoCase(text, "</" + name, (withContent ? "@D&lt;/_" : "@D&lt;/") + name);
    }
    for (const std::string& entry : SplitText(kHtml, "|")) {
        const std::string name = Without(Without(entry, ">"), "<");
        text = ReplaceAllNoCase(text, "<" + name, "@K&lt;" + name);
        text = ReplaceAllNoCase(text, "</" + name, "@K&lt;/" + name);
    }
    text = ReplaceAll(text, "<", "@D&lt;");
    for (int p = FindTextFromByteWise("@D&lt;", text, 0); p != 0;
         p = FindTextFromByteWise("@D&lt;", text, 0)) {
        int q = p + 6;
        int depth = HasAt(text, q, "_") ? 1 : 0;
        while (depth > 0) {
            const int r = FindTextFromByteWise("@D&lt;", text, q);
            if (r == 0) {
                break;
            }
            q = r + 6;
            if (HasAt(text, q, "_")) {
                ++depth;
            }
            if (HasAt(text, q, "/_")) {
                --depth;
            }
        }
        const int g = FindTextFromByteWise(">", text, q);
        if (g == 0) {
            break;
        }
        text = text.substr(0, static_cast<std::size_t>(p) - 1) +
               text.substr(static_cast<std::size_t>(g));
    }
    return ReplaceAll(text, "@K&lt;", "<");
}

} // namespace tarvik::reference
