// Texts written as JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// A JSON string literal, quotes included; UTF-8 stays as it is.
std::string JsonString(std::string_view utf8);

} // namespace tarvik
