// Tag processing with any tag lists on any value.
#include "FuzzInput.h"
#include "TagStripper.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string dHtml = tarvik::fuzz::Part(input);
    const std::string kHtml = tarvik::fuzz::Part(input);
    tarvik::StripTags(input.ConsumeRemainingBytesAsString(), dHtml, kHtml);
    return 0;
}
