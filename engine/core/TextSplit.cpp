// Splitting a text at a separator.
#include "TextSplit.h"

namespace tarvik {

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> items;
    ForEachSplitItem(text, separator,
                     [&items](std::string_view item) { items.emplace_back(item); });
    return items;
}

} // namespace tarvik
