// Character references by the rules of HTML5's tokenizer for text: named ones from the generated
// table (longest match), numeric ones with their replacements, each character turned into engine
// bytes through the code page.
#include "HtmlEntities.h"

#include "CodePage.h"
#include "HtmlEntityTable.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarvik {
namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr char32_t LastCodePoint = 0x10FFFF;
constexpr std::size_t LongestName = 32; // "CounterClockwiseContourIntegral;"

// What a numeric reference to 0x80-0x9F stands for (0 where the number stays itself).
constexpr std::array<char16_t, 32> C1Characters = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

// Appends the characters in engine bytes (ASCII, the usual case, without a conversion).
void AppendCharacters(std::string& out, char32_t first, char32_t second) {
    if (first < 0x80 && second < 0x80) {
        out.push_back(static_cast<char>(first));
        if (second != 0) {
            out.push_back(static_cast<char>(second));
        }
        return;
    }
    std::string utf8;
    AppendUtf8(utf8, first);
    if (second != 0) {
        AppendUtf8(utf8, second);
    }
    out += Utf8ToGb18030(utf8);
}

char32_t NumericCharacter(std::uint32_t number) {
    if (number == 0 || number > LastCodePoint || (number >= 0xD800 && number <= 0xDFFF)) {
        return ReplacementCharacter;
    }
    if (number >= 0x80 && number <= 0x9F && C1Characters[number - 0x80] != 0) {
        return C1Characters[number - 0x80];
    }
    return number;
}

// A numeric reference at text[at] ("&#…"): its length, 0 when no digit follows.
std::size_t DecodeNumeric(std::string_view text, std::size_t at, std::string& out) {
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) {
        ++i;
    }
    const std::size_t digitsStart = i;
    std::uint32_t number = 0;
    for (; i < text.size() && (hex ? IsHexDigit(text[i]) : IsDigit(text[i])); ++i) {
        if (number <= LastCodePoint) { // past it the value no longer matters
            number = number * (hex ? 16 : 10) + static_cast<std::uint32_t>(HexValue(text[i]));
        }
    }
    if (i == digitsStart) {
        return 0;
    }
    if (i < text.size() && text[i] == ';') {
        ++i;
    }
    AppendCharacters(out, NumericCharacter(number), 0);
    return i - at;
}

const HtmlEntity* FindName(std::string_view name) {
    const std::span<const HtmlEntity> table = HtmlEntityTable();
    const auto found = std::lower_bound(table.begin(), table.end(), name,
                                        [](const HtmlEntity& entity, std::string_view key) {
                                            return HtmlEntityName(entity) < key;
                                        });
    return found != table.end() && HtmlEntityName(*found) == name ? &*found : nullptr;
}

// A named reference at text[at] ("&name"): its length, 0 when no name of the list starts there.
std::size_t DecodeNamed(std::string_view text, std::size_t at, ReferencePlace place,
                        std::string& out) {
    std::size_t end = at + 1;
    while (end < text.size() && IsAlnum(text[end]) && end - at <= LongestName) {
        ++end;
    }
    const std::string_view run = text.substr(at + 1, end - at - 1);
    if (end < text.size() && text[end] == ';' && run.size() < LongestName) {
        if (const HtmlEntity* entity = FindName(text.substr(at + 1, run.size() + 1))) {
            AppendCharacters(out, entity->first, entity->second);
            return run.size() + 2;
        }
    }
    // Only the legacy names stand without ";"; the longest one that begins the run is taken.
    for (std::size_t length = std::min(run.size(), LongestName); length > 0; --length) {
        if (const HtmlEntity* entity = FindName(run.substr(0, length))) {
            const std::size_t after = at + 1 + length;
            if (place == ReferencePlace::Attribute && after < text.size() &&
                (text[after] == '=' || IsAlnum(text[after]))) {
                return 0;
            }
            AppendCharacters(out, entity->first, entity->second);
            return length + 1;
        }
    }
    return 0;
}

void Decode(std::string_view text, std::size_t first, ReferencePlace place, std::string& out) {
    out.assign(text.substr(0, first));
    std::size_t at = first;
    while (at != std::string_view::npos) {
        std::size_t length = 0;
        if (at + 1 < text.size()) {
            length = text[at + 1] == '#'     ? DecodeNumeric(text, at, out)
                     : IsAlnum(text[at + 1]) ? DecodeNamed(text, at, place, out)
                                             : 0;
        }
        if (length == 0) {
            out.push_back('&');
            length = 1;
        }
        const std::size_t next = text.find('&', at + length);
        out.append(text.substr(at + length, (next == std::string_view::npos ? text.size() : next) -
                                                (at + length)));
        at = next;
    }
}

} // namespace

std::string DecodeHtmlEntities(std::string_view text, ReferencePlace place) {
    const std::size_t first = text.find('&');
    if (first == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    Decode(text, first, place, out);
    return out;
}

void DecodeHtmlEntitiesIn(std::string& text) {
    const std::size_t first = text.find('&');
    if (first == std::string::npos) {
        return;
    }
    // Built aside and copied back, so that the value keeps its room from record to record.
    thread_local std::string scratch;
    Decode(text, first, ReferencePlace::Text, scratch);
    text.assign(scratch);
}

} // namespace tarvik
