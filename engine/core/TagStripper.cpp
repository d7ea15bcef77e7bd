// Tag processing of a value: tags are first marked in the text ("@D&lt;" delete, "@D&lt;_" delete
// with content, "@K&lt;" keep), then the deletion marks are removed up to the tag's ">".
#include "TagStripper.h"

#include "TextReplace.h"
#include "TextSearch.h"
#include "TextSplit.h"

#include <algorithm>

namespace tarvik {

namespace {

constexpr std::string_view ListSeparator = "|";
constexpr std::string_view DeleteMark = "@D&lt;";
constexpr std::string_view DeleteWithContentMark = "@D&lt;_";
constexpr std::string_view DeleteCloseMark = "@D&lt;/";
constexpr std::string_view DeleteWithContentCloseMark = "@D&lt;/_";
constexpr std::string_view KeepMark = "@K&lt;";
constexpr std::string_view KeepCloseMark = "@K&lt;/";

std::string RemoveAll(std::string_view text, std::string_view what) {
    return ReplaceAll(text, what, "");
}

// Replaces "<" + name and "</" + name, without regard to case, by the two marks + name.
void MarkTags(std::string& text, const std::string& name, std::string_view openMark,
              std::string_view closeMark) {
    if (text.find('<') == std::string::npos) {
        return;
    }
    ReplaceAllNoCaseIn(text, "<" + name, std::string(openMark) + name);
    ReplaceAllNoCaseIn(text, "</" + name, std::string(closeMark) + name);
}

void MarkDeleted(std::string& text, std::string_view dHtml) {
    ForEachSplitItem(dHtml, ListSeparator, [&text](std::string_view entry) {
        const std::string bare = RemoveAll(RemoveAll(entry, ">"), "]");
        const bool withContent = bare.starts_with("[");
        const std::string name = RemoveAll(RemoveAll(bare, "["), "<");
        if (withContent) {
            MarkTags(text, name, DeleteWithContentMark, DeleteWithContentCloseMark);
        } else {
            MarkTags(text, name, DeleteMark, DeleteCloseMark);
        }
    });
}

void MarkKept(std::string& text, std::string_view kHtml) {
    ForEachSplitItem(kHtml, ListSeparator, [&text](std::string_view entry) {
        MarkTags(text, RemoveAll(RemoveAll(entry, ">"), "<"), KeepMark, KeepCloseMark);
    });
    ReplaceAllIn(text, "<", DeleteMark);
}

bool HasAt(const std::string& text, int position, std::string_view what) {
    return position >= 1 && static_cast<std::size_t>(position) <= text.size() &&
           std::string_view(text).substr(static_cast<std::size_t>(position) - 1).starts_with(what);
}

// Removes each deletion mark through the ">" that ends its tag; a "_" mark also takes everything
// up to its matching closing "_" mark. Stops at the first mark without a ">" after it.
void RemoveMarkedTags(std::string& text) {
    const int markLength = static_cast<int>(DeleteMark.size());
    // Marks are removed from the first one on, so the text before the last removal holds no
    // whole mark: only one completed across the splice can start up to markLength - 1 before it.
    int searchFrom = 1;
    for (int p = FindTextFrom(DeleteMark, text, searchFrom); p != 0;
         p = FindTextFrom(DeleteMark, text, searchFrom)) {
        int q = p + markLength;
        int depth = HasAt(text, q, "_") ? 1 : 0;
        while (depth > 0) {
            const int r = FindTextFrom(DeleteMark, text, q);
            if (r == 0) {
                break;
            }
            q = r + markLength;
            if (HasAt(text, q, "_")) {
                ++depth;
            } else if (HasAt(text, q, "/_")) {
                --depth;
            }
        }
        const int g = FindTextFrom(">", text, q);
        if (g == 0) {
            return;
        }
        text.erase(static_cast<std::size_t>(p) - 1, static_cast<std::size_t>(g - p + 1));
        searchFrom = p - (markLength - 1);
    }
}

} // namespace

std::string StripTags(std::string_view text, std::string_view dHtml, std::string_view kHtml) {
    std::string value(text);
    StripTagsIn(value, dHtml, kHtml);
    return value;
}

void StripTagsIn(std::string& text, std::string_view dHtml, std::string_view kHtml) {
    // Every step starts at a "<" or at a mark's "@": a value with neither stays as it is.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '<' || c == '@'; })) {
        return;
    }
    MarkDeleted(text, dHtml);
    MarkKept(text, kHtml);
    RemoveMarkedTags(text);
    ReplaceAllIn(text, KeepMark, "<");
}

} // namespace tarvik
