// The byte-at-a-time marker search, linked in for the baseline build of the record extraction.
#include "ByteWiseSearch.h"

#include "ReferenceSearch.h"

namespace tarvik {

int FindTextFromByteWiseSearch(std::string_view pattern, std::string_view text, int start) {
    return reference::FindTextFromByteWise(pattern, text, start);
}

} // namespace tarvik
