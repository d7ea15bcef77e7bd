// Percent encoding of addresses and form values.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvik {

// Thrown by UrlDecode; what() is "Invalid hex digit in URL".
class UrlDecodeError final : public std::runtime_error {
public:
    UrlDecodeError();
};

std::string UrlEncode(std::string_view text, bool spaceAsPlus);
std::string UrlDecode(std::string_view text);

} // namespace tarvik
