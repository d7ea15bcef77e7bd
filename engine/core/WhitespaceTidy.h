// Tidying the blanks of a value: trimmed lines, one space between words, no blank lines.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// The text (engine bytes) is taken as lines separated by line breaks (LF, CR LF or CR). In each
// line the blanks (space, tab, vertical tab, form feed and U+00A0) at its start and end go, and
// every run of them inside it becomes one space. Lines left empty are dropped and the others are
// joined by one LF. So the line breaks of the text stay (in a page's source they follow the
// <br> and </p> that make them), while indentation and empty lines go. Multi-byte characters
// are walked whole: bytes inside one are never taken for a blank.
std::string TidyWhitespace(std::string_view text);
// The same on a value in place.
void TidyWhitespaceIn(std::string& text);

} // namespace tarvik
