// Removing and keeping HTML tags in a value, by the rule's tag lists.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

std::string StripTags(std::string_view text, std::string_view dHtml, std::string_view kHtml);
// The same on a value in place.
void StripTagsIn(std::string& text, std::string_view dHtml, std::string_view kHtml);

} // namespace tarvik
