// Conversions between the engine's code page (GBK) and UTF-8, the text of pages and databases.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// The fetcher's conversion of a UTF-8 page: strict decoding, where any malformed or truncated
// sequence (overlong forms and surrogates included) empties the whole result. Characters that
// GBK lacks, and every valid four-byte sequence, become "?".
std::string Utf8ToGb18030Strict(std::string_view utf8);

// Texts from databases and windows into the engine. Malformed sequences become "?", like
// characters that GBK lacks.
std::string Utf8ToGb18030(std::string_view utf8);

// Engine texts out to databases and windows. Bytes that are not valid GBK become U+FFFD.
std::string Gb18030ToUtf8(std::string_view gbk);

} // namespace tarvik
