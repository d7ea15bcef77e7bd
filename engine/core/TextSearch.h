// The marker search: a case-insensitive byte search that folds with a fixed table.
#pragma once

#include <array>
#include <string_view>

namespace tarvik {

// Upper-case map of Windows code page 1251. It is a fixed constant, independent of the locale;
// on GBK text it also folds bytes that are not letters (0xE4 and 0xC4 compare equal).
extern const std::array<unsigned char, 256> CaseFoldTable;

// Position (1-based) of the first match of pattern at or after start, or 0. A start of 0 or
// less counts as 1; an empty pattern or text is never found.
int FindTextFrom(std::string_view pattern, std::string_view text, int start);

} // namespace tarvik
