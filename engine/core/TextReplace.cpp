// Character-aware replace-all over engine text.
#include "TextReplace.h"

#include "CharacterWalk.h"

namespace tarvik {

namespace {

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
        if (const std::size_t start = CharacterStart(source, base, k); start != k) {
            // k lies inside a character: the next one starts after it
            base = from = start + CharacterLength(source, start);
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
        base = from = k + CharacterLength(source, k);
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

bool StartsCharacter(std::string_view text, std::size_t base, std::size_t k) {
    return CharacterStart(text, base, k) == k;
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
