// Conversions between the engine's code page (GB18030, GBK's superset) and UTF-8, the text of
// pages and databases.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The fetcher's conversion of a UTF-8 page: strict decoding, where any malformed or truncated
// sequence (overlong forms and surrogates included) empties the whole result. Every character
// has a code: the ones GBK has keep their two bytes, the others get GB18030's four.
std::string Utf8ToGb18030Strict(std::string_view utf8);

// Texts from databases and windows into the engine. A malformed sequence's first byte becomes
// "?" and the conversion goes on after it.
std::string Utf8ToGb18030(std::string_view utf8);

// Engine texts out to databases and windows. Bytes that are not valid GB18030 become U+FFFD.
std::string Gb18030ToUtf8(std::string_view gb18030);
// The same, with the offset in `gb18030` of every byte of the result (the start of the character
// it belongs to, or a later byte of it) and one more entry, for the end, holding its size.
std::string Gb18030ToUtf8(std::string_view gb18030, std::vector<std::uint32_t>& sourceOffsets);

// One code point appended to a UTF-8 text.
void AppendUtf8(std::string& out, char32_t cp);

} // namespace tarvik
