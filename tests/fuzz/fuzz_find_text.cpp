// The fast marker search against the byte-at-a-time one.
#include "FuzzInput.h"
#include "ReferenceSearch.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The start runs from -2 to 300, past both ends of short texts, so starts that are negative or
    // too large must give the same answer as the byte-wise search.
    const int start = input.ConsumeIntegralInRange<int>(-2, 300);
    const std::string pattern = tarvik::fuzz::Part(input);
    const std::string text = input.ConsumeRemainingBytesAsString();
    if (tarvik::FindTextFrom(pattern, text, start) !=
        tarvik::reference::FindTextFromByteWise(pattern, text, start)) {
        std::abort();
    }
    return 0;
}
