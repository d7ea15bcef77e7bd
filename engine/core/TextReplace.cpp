// Character-aware replace-all over GBK text.
#include "TextReplace.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvik {

namespace {

bool IsLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

unsigned char AsciiLower(unsigned char b) {
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

unsigned char AsciiUpper(unsigned char b) {
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
}

// Whether oldText stands at text[at]. Without case, only single-byte letters fold: a byte that
// follows a lead byte in the pattern is the second half of a character and must be equal.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view oldText, bool noCase) {
    if (text.size() - at < oldText.size()) {
        return false;
    }
    bool secondHalf = false;
    for (std::size_t j = 0; j < oldText.size(); ++j) {
        const auto want = static_cast<unsigned char>(oldText[j]);
        const auto have = static_cast<unsigned char>(text[at + j]);
        if (want != have && (!noCase || secondHalf || AsciiLower(want) != AsciiLower(have))) {
            return false;
        }
        secondHalf = !secondHalf && IsLeadByte(want);
    }
    return true;
}

// The next position from from on whose byte may begin oldText.
std::size_t NextFirstByte(std::string_view text, std::size_t from, unsigned char first,
                          bool foldFirst) {
    if (!foldFirst) {
        return text.find(static_cast<char>(first), from);
    }
    for (; from < text.size(); ++from) {
        if (AsciiLower(static_cast<unsigned char>(text[from])) == first) {
            return from;
        }
    }
    return std::string_view::npos;
}

void Replace(std::string& text, std::string_view oldText, std::string_view newText, bool noCase) {
    if (oldText.empty()) {
        return;
    }
    const auto first = static_cast<unsigned char>(oldText.front());
    const bool foldFirst = noCase && AsciiLower(first) != AsciiUpper(first);
    const unsigned char key = foldFirst ? AsciiLower(first) : first;
    const std::string_view source = text;
    std::string result;
    bool replaced = false;
    std::size_t copiedTo = 0;
    // base: where a character is known to start; from: where the next candidate is looked for.
    std::size_t base = 0;
    std::size_t from = 0;
    for (std::size_t k = NextFirstByte(source, from, key, foldFirst); k != std::string_view::npos;
         k = NextFirstByte(source, from, key, foldFirst)) {
        if (!StartsCharacter(source, base, k)) {
            base = from = k + 1; // k is a second byte: a character starts after it
            continue;
        }
        if (MatchesAt(source, k, oldText, noCase)) {
            if (!replaced) {
                result.reserve(source.size() + newText.size());
                replaced = true;
            }
            result.append(source.substr(copiedTo, k - copiedTo));
            result.append(newText);
            base = from = copiedTo = k + oldText.size();
            continue;
        }
        const bool pair =
            IsLeadByte(static_cast<unsigned char>(source[k])) && k + 1 < source.size();
        base = from = k + (pair ? 2 : 1);
    }
    if (!replaced) {
        return;
    }
    if (copiedTo < source.size()) {
        result.append(source.substr(copiedTo));
    }
    text = std::move(result);
}

} // namespace

// A byte that cannot lead a character ends one, so only the run of possible lead bytes just
// before k needs pairing off. In Chinese text that run is the whole stretch of hanzi before k
// (their second bytes are possible lead bytes too), so it is measured sixteen bytes at a time.
bool StartsCharacter(std::string_view text, std::size_t base, std::size_t k) {
    std::size_t r = k;
#if defined(__SSE2__)
    constexpr std::size_t Lanes = 16;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    // Lead bytes 0x81-0xFE are the signed bytes above -128 and below -1.
    const __m128i below = _mm_set1_epi8(-128);
    const __m128i above = _mm_set1_epi8(-1);
    for (; r >= base + Lanes; r -= Lanes) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + r - Lanes));
        const __m128i lead =
            _mm_and_si128(_mm_cmpgt_epi8(block, below), _mm_cmplt_epi8(block, above));
        const unsigned notLead = ~static_cast<unsigned>(_mm_movemask_epi8(lead)) & 0xFFFFu;
        if (notLead != 0) {
            // The last byte of the block that cannot lead ends the run.
            const auto lastNotLead = static_cast<std::size_t>(31 - __builtin_clz(notLead));
            return (k - (r - Lanes + lastNotLead + 1)) % 2 == 0;
        }
    }
#endif
    while (r > base && IsLeadByte(static_cast<unsigned char>(text[r - 1]))) {
        --r;
    }
    return (k - r) % 2 == 0;
}

std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText) {
    std::string result(text);
    Replace(result, oldText, newText, false);
    return result;
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view oldText,
                             std::string_view newText) {
    std::string result(text);
    Replace(result, oldText, newText, true);
    return result;
}

void ReplaceAllIn(std::string& text, std::string_view oldText, std::string_view newText) {
    Replace(text, oldText, newText, false);
}

void ReplaceAllNoCaseIn(std::string& text, std::string_view oldText, std::string_view newText) {
    Replace(text, oldText, newText, true);
}

} // namespace tarvik
