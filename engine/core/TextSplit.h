// Splitting a text at a separator, byte-wise and case-sensitive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Always at least one item: what stands after the last separator is kept even when empty.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

} // namespace tarvik
