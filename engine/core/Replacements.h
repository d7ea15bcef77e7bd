// Applying a rule's replacement list to a value.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

std::string ApplyReplacements(std::string_view text, std::string_view repText);
// The same on a value in place.
void ApplyReplacementsIn(std::string& text, std::string_view repText);

} // namespace tarvik
