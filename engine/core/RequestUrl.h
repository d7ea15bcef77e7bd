// The bytes of an address as a browser puts them on the wire.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// The names of the query's encoding for RequestUrl: the engine's own bytes, and UTF-8.
inline constexpr std::string_view EngineQueryCharset = "GB18030";
inline constexpr std::string_view Utf8QueryCharset = "UTF-8";

// url (engine text) as a browser sends it: the fragment dropped; in the path, the bytes above
// 0x7F as UTF-8, and with them blanks, controls and '"' '<' '>' '`' '{' '}', percent-encoded;
// the query in queryCharset (GB18030 or a name of GBK's family: the engine bytes as they are;
// UTF-8, UTF-16 or empty: UTF-8; any other name iconv knows: that charset, a character it lacks
// becoming "&#N;"), percent-encoded the same way and "'" too. A "%" is left as it stands, so
// "%XX" already present is sent once. Non-ASCII in the host goes as UTF-8 (libcurl makes it
// IDNA).
std::string RequestUrl(std::string_view url, std::string_view queryCharset);

} // namespace tarvik
