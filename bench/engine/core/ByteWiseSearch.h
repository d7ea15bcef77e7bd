// The baselines' entry points: the byte-at-a-time marker search under the name that the second
// build of the record extraction calls, and that build's own entry.
#pragma once

#include "RecordExtractor.h"

#include <string_view>

namespace tarvik {

int FindTextFromByteWiseSearch(std::string_view pattern, std::string_view text, int start);
int ExtractRecordByteWise(ExtractContext& context, std::string_view url, std::string_view page,
                          std::string_view parent, int start);

} // namespace tarvik
