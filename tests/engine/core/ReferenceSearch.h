// The marker search written the plain way, one candidate and one byte at a time, and a match
// inside a four-byte code found by walking the text from its start: the yardstick for the fast
// search in tests and benchmarks.
#pragma once

#include "TextSearch.h"

#include <cstddef>
#include <string_view>

namespace tarvik::reference {

// Whether index k lies inside a four-byte code, past its first byte: the text walked character
// by character from its start.
inline bool InsideFourByteCodeByWalk(std::string_view text, std::size_t k) {
    const auto lead = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]) >= 0x81 &&
               static_cast<unsigned char>(text[i]) <= 0xFE;
    };
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    for (std::size_t i = 0;;) {
        std::size_t length = 1;
        if (lead(i) && i + 1 < text.size()) {
            length = i + 3 < text.size() && digit(i + 1) && lead(i + 2) && digit(i + 3) ? 4 : 2;
        }
        if (i + length > k) {
            return length == 4 && i != k;
        }
        i += length;
    }
}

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
        const auto first = static_cast<unsigned char>(pattern[0]);
        const bool mayStartInside = first >= 0x80 || (first >= '0' && first <= '9');
        if (j == pattern.size() &&
            !(mayStartInside && InsideFourByteCodeByWalk(text, static_cast<std::size_t>(p - 1)))) {
            return static_cast<int>(p);
        }
    }
    return 0;
}

} // namespace tarvik::reference
