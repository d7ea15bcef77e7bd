// The tidy walks the text one character at a time in the engine's code page (one, two or four
// bytes), so that U+00A0 (81 30 84 32) is found only where a character starts.
#include "WhitespaceTidy.h"

#include <cstdint>
#include <cstring>

namespace tarvik {
namespace {

bool IsInlineBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// The length of the character at text[i]: ASCII and stray bytes are one, a lead byte with a
// valid second byte two, a valid four-byte sequence four.
std::size_t CharacterLength(const std::string& text, std::size_t i) {
    const auto at = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (!InRange(at(i), 0x81, 0xFE) || i + 1 >= text.size()) {
        return 1;
    }
    const unsigned char second = at(i + 1);
    if (InRange(second, 0x30, 0x39)) {
        return i + 3 < text.size() && InRange(at(i + 2), 0x81, 0xFE) &&
                       InRange(at(i + 3), 0x30, 0x39)
                   ? 4
                   : 1;
    }
    return InRange(second, 0x40, 0xFE) && second != 0x7F ? 2 : 1;
}

// Whether the tidy could change the text at all: only a byte below "!" (blanks, line breaks,
// other controls) or the bytes of U+00A0 (wherever they stand) can. Most values (numbers,
// dates, names) have none and are left as they are after one quick pass, eight bytes a step.
bool MayChange(const std::string& text) {
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Highs = 0x8080808080808080;
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (((word - Ones * '!') & ~word & Highs) != 0) { // a byte below "!"
            return true;
        }
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(bytes[i]) < '!') {
            return true;
        }
    }
    return text.find("\x81\x30\x84\x32") != std::string::npos;
}

bool IsNoBreakSpace(const std::string& text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0x81 && text[i + 1] == 0x30 &&
           static_cast<unsigned char>(text[i + 2]) == 0x84 && text[i + 3] == 0x32;
}

} // namespace

std::string TidyWhitespace(std::string_view text) {
    std::string value(text);
    TidyWhitespaceIn(value);
    return value;
}

// Written over itself: the output never runs ahead of the input.
void TidyWhitespaceIn(std::string& text) {
    if (!MayChange(text)) {
        return;
    }
    std::size_t out = 0;
    bool lineHasText = false; // the current line has a character that stays
    bool anyText = false;
    bool blankPending = false; // blanks since the last character of this line
    bool breakPending = false; // a line with text ended since the last character
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsInlineBlank(c)) {
            blankPending = lineHasText;
            ++i;
            continue;
        }
        if (c == '\n' || c == '\r') {
            i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            breakPending = breakPending || lineHasText;
            lineHasText = false;
            blankPending = false;
            continue;
        }
        const std::size_t length = CharacterLength(text, i);
        if (length == 4 && IsNoBreakSpace(text, i)) {
            blankPending = lineHasText;
            i += 4;
            continue;
        }
        if (breakPending && anyText) {
            text[out++] = '\n';
        } else if (blankPending) {
            text[out++] = ' ';
        }
        breakPending = false;
        blankPending = false;
        for (std::size_t k = 0; k < length; ++k) {
            text[out++] = text[i + k];
        }
        i += length;
        lineHasText = true;
        anyText = true;
    }
    text.resize(out);
}

} // namespace tarvik
