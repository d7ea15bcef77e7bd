// Base64 of RFC 2045: 76-character lines joined by CR LF; the decoder skips foreign bytes.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

std::string Base64Encode(std::string_view bytes);
std::string Base64Decode(std::string_view text);

} // namespace tarvik
