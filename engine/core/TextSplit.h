// Splitting a text at a separator, byte-wise and case-sensitive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Always at least one item: what stands after the last separator is kept even when empty.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

// The items of SplitText handed one by one to visit, without making a list.
template <typename Visit>
void ForEachSplitItem(std::string_view text, std::string_view separator, Visit&& visit) {
    if (!separator.empty()) {
        for (std::size_t at = text.find(separator); at != std::string_view::npos;
             at = text.find(separator)) {
            visit(text.substr(0, at));
            text.remove_prefix(at + separator.size());
        }
    }
    visit(text);
}

} // namespace tarvik
