// Replacing every occurrence of a text, the way the engine's cleaning steps do it: left to right,
// never rescanning what was put in, and never starting a match inside a character (on the second
// byte of a GBK character, or past the first byte of a four-byte code).
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// An empty old text replaces nothing.
std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText);
// The same, with ASCII letters compared without regard to case.
std::string ReplaceAllNoCase(std::string_view text, std::string_view oldText,
                             std::string_view newText);

// In place; the text is left untouched when nothing matches.
void ReplaceAllIn(std::string& text, std::string_view oldText, std::string_view newText);
void ReplaceAllNoCaseIn(std::string& text, std::string_view oldText, std::string_view newText);

// Whether a character starts at index k, given that one starts at base <= k (CharacterWalk).
bool StartsCharacter(std::string_view text, std::size_t base, std::size_t k);

} // namespace tarvik
