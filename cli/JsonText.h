// Texts written as JSON strings and CSV fields.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// A JSON string literal, quotes included; UTF-8 stays as it is.
std::string JsonString(std::string_view utf8);

// A CSV field after RFC 4180: quoted when it holds a comma, a quote, CR or LF.
std::string CsvField(std::string_view utf8);

} // namespace tarvik
