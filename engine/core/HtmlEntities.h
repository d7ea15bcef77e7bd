// Decoding the character references of a value (&amp;, &nbsp;, &#39;, &#x4E2D;) as a browser
// does in the text of a page.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// Every HTML5 named reference and every numeric reference in text (engine bytes) becomes the
// character it stands for, in engine bytes. As in a page's text: the longest name of the list
// is taken, the legacy names (&amp, &lt, &copy …) also without ";"; numeric references need no
// ";"; 0, surrogates and numbers past U+10FFFF give U+FFFD, and 0x80-0x9F are read as the
// Windows-1252 characters they were meant to be. A "&" that starts no reference stays.
// In an attribute's value (a link), a legacy name without ";" that is followed by "=" or a letter
// or digit stays as it is, as browsers leave it ("?a=1&copy=2").
enum class ReferencePlace { Text, Attribute };
std::string DecodeHtmlEntities(std::string_view text, ReferencePlace place = ReferencePlace::Text);
// The same on a value in place (a text without "&" is left untouched).
void DecodeHtmlEntitiesIn(std::string& text);

} // namespace tarvik
