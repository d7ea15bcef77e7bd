// The HTML5 named character references as a sorted table (data made by a script, not by hand).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

struct HtmlEntity {
    std::uint16_t nameOffset;
    std::uint8_t nameLength;
    char32_t first;  // the code point the name stands for
    char32_t second; // a second one for the few names that stand for two, else 0
};

// Every name without its "&", with ";" where the list writes one (the legacy names appear
// both with and without it), sorted by byte order.
std::span<const HtmlEntity> HtmlEntityTable();
std::string_view HtmlEntityName(const HtmlEntity& entity);

} // namespace tarvik
