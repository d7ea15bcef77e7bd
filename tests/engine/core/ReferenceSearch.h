// The marker search written the plain way, one candidate and one byte at a time: the yardstick
// for the fast search in tests and benchmarks.
#pragma once

#include "TextSearch.h"

#include <string_view>

namespace tarvik::reference {

inline int FindTextFromByteWise(std::string_view pattern, std::string_view text, int start) {
    if (pattern.empty() || text.empty()) {
        return 0;
    }
    const long long last =
        static_cast<long long>(text.size()) - static_cast<long long>(pattern.size()) + 1;
    for (long long p = start < 1 ? 1 : start; p <= last; ++p) {
        std::size_t j = 0;
        while (j < pattern.size() && CaseFoldTable[static_cast<unsigned char>(text[p - 1 + j])] ==
                                         CaseFoldTable[static_cast<unsigned char>(pattern[j])]) {
            ++j;
        }
        if (j == pattern.size()) {
            return static_cast<int>(p);
        }
    }
    return 0;
}

} // namespace tarvik::reference
