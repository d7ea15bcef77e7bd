// Splitting a text at a separator.
#include "TextSplit.h"

namespace tarvik {

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> items;
    if (!separator.empty()) {
        for (std::size_t at = text.find(separator); at != std::string_view::npos;
             at = text.find(separator)) {
            items.emplace_back(text.substr(0, at));
            text.remove_prefix(at + separator.size());
        }
    }
    items.emplace_back(text);
    return items;
}

} // namespace tarvik
