// The stored form of a rule's replacement list (rules.repText): old$new| per pair.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

using ReplacementPair = std::pair<std::string, std::string>;

std::string EncodeReplacementList(const std::vector<ReplacementPair>& pairs);
// The pairs come back with "□" still in them.
std::vector<ReplacementPair> DecodeReplacementList(std::string_view repText);

} // namespace tarvik
