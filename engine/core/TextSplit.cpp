// Splitting a text at a separator.
#include "TextSplit.h"

namespace tarvik {

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::size_t count = 0; // room made once: a progress line is split for every record
    ForEachSplitItem(text, separator, [&count](std::string_view) { ++count; });
    std::vector<std::string> items;
    items.reserve(count);
    ForEachSplitItem(text, separator,
                     [&items](std::string_view item) { items.emplace_back(item); });
    return items;
}

} // namespace tarvik
