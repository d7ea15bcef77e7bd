// A rule's replacement list applied to a value. "□" in a stored pair stands for the space the
// user typed, and full-width spaces become two spaces before each pair is applied.
#include "Replacements.h"

#include "ReplacementList.h"
#include "TextReplace.h"

namespace tarvik {

namespace {

constexpr std::string_view StoredSpace = "\xA1\xF5";    // "□"
constexpr std::string_view FullWidthSpace = "\xA1\xA1"; // "　"
constexpr std::string_view TwoSpaces = "  ";

} // namespace

std::string ApplyReplacements(std::string_view text, std::string_view repText) {
    std::string value(text);
    ApplyReplacementsIn(value, repText);
    return value;
}

void ApplyReplacementsIn(std::string& text, std::string_view repText) {
    if (repText.empty()) {
        return;
    }
    for (const auto& [oldText, newText] : DecodeReplacementList(repText)) {
        ReplaceAllIn(text, FullWidthSpace, TwoSpaces);
        ReplaceAllNoCaseIn(text, ReplaceAll(oldText, StoredSpace, " "),
                           ReplaceAll(newText, StoredSpace, " "));
    }
}

} // namespace tarvik
