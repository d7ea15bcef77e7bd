// The stored form of a replacement list: "$" and "|" inside the texts are escaped as "<-@->" and
// "#@#", and each pair is written old$new|.
#include "ReplacementList.h"

#include "TextReplace.h"
#include "TextSplit.h"

namespace tarvik {

namespace {

constexpr std::string_view PairSeparator = "|";
constexpr std::string_view TextSeparator = "$";
constexpr std::string_view EscapedDollar = "<-@->";
constexpr std::string_view EscapedBar = "#@#";

std::string Escape(std::string_view text) {
    // For {"a$b", "c"} the encoder writes "a<-@->b$c|".
    return ReplaceAll(ReplaceAll(text, TextSeparator, EscapedDollar), PairSeparator, EscapedBar);
}

std::string Unescape(std::string_view text) {
    return ReplaceAll(ReplaceAll(text, EscapedDollar, TextSeparator), EscapedBar, PairSeparator);
}

} // namespace

std::string EncodeReplacementList(const std::vector<ReplacementPair>& pairs) {
    std::string repText;
    // Every pair ends with "|", the last one too, so an empty list encodes as "".
    for (const auto& [oldText, newText] : pairs) {
        repText += Escape(oldText);
        repText += TextSeparator;
        repText += Escape(newText);
        repText += PairSeparator;
    }
    return repText;
}

std::vector<ReplacementPair> DecodeReplacementList(std::string_view repText) {
    std::vector<ReplacementPair> pairs;
    // Empty items, such as the one after the final "|", are skipped.
    for (const std::string& item : SplitText(repText, PairSeparator)) {
        if (item.empty()) {
            continue;
        }
        const std::vector<std::string> texts = SplitText(item, TextSeparator);
        // An item without "$" gives a pair whose new text is empty, and any texts after a second
        // "$" are dropped.
        pairs.emplace_back(Unescape(texts[0]), texts.size() > 1 ? Unescape(texts[1]) : "");
    }
    return pairs;
}

} // namespace tarvik
