// Character-aware replace-all over GBK text.
#include "TextReplace.h"

#include "TextSearch.h"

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

// Whether a match is possible at all. Byte-wise, and for the case-insensitive form through the
// marker search's fold table, which folds ASCII letters and more: no hit means no match.
bool MayMatch(std::string_view text, std::string_view oldText, bool noCase) {
    if (oldText.empty()) {
        return false;
    }
    return noCase ? FindTextFrom(oldText, text, 1) != 0
                  : text.find(oldText) != std::string_view::npos;
}

void Replace(std::string& text, std::string_view oldText, std::string_view newText, bool noCase) {
    if (!MayMatch(text, oldText, noCase)) {
        return;
    }
    const auto first = static_cast<unsigned char>(oldText.front());
    const unsigned char firstLower = noCase ? AsciiLower(first) : first;
    std::string result;
    result.reserve(text.size());
    const std::string_view source = text;
    std::size_t copiedTo = 0;
    std::size_t i = 0;
    while (i < source.size()) {
        const auto b = static_cast<unsigned char>(source[i]);
        if ((b == first || (noCase && AsciiLower(b) == firstLower)) &&
            MatchesAt(source, i, oldText, noCase)) {
            result.append(source.substr(copiedTo, i - copiedTo));
            result.append(newText);
            i += oldText.size();
            copiedTo = i;
            continue;
        }
        i += IsLeadByte(b) && i + 1 < source.size() ? 2 : 1;
    }
    if (copiedTo == 0) {
        return; // the only byte-wise hits stood on second bytes of characters
    }
    result.append(source.substr(copiedTo));
    text = std::move(result);
}

} // namespace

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
