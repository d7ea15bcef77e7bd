// Character-aware replace-all over GBK text.
#include "TextReplace.h"

namespace tarvik {

namespace {

bool IsLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

unsigned char AsciiLower(unsigned char b) {
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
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

std::string Replace(std::string_view text, std::string_view oldText, std::string_view newText,
                    bool noCase) {
    if (oldText.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (MatchesAt(text, i, oldText, noCase)) {
            result.append(newText);
            i += oldText.size();
            continue;
        }
        const std::size_t width =
            IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        result.append(text.substr(i, width));
        i += width;
    }
    return result;
}

} // namespace

std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText) {
    return Replace(text, oldText, newText, false);
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view oldText,
                             std::string_view newText) {
    return Replace(text, oldText, newText, true);
}

} // namespace tarvik
