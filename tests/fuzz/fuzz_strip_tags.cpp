// Tag processing with any tag lists on any value, held against the step-by-step form.
#include "FuzzInput.h"
#include "ReferenceTagStripper.h"
#include "TagStripper.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string dHtml = tarvik::fuzz::Part(input);
    const std::string kHtml = tarvik::fuzz::Part(input);
    const std::string text = input.ConsumeRemainingBytesAsString();
    if (tarvik::StripTags(text, dHtml, kHtml) !=
        tarvik::reference::StripTagsStepByStep(text, dHtml, kHtml)) {
        std::abort();
    }
    return 0;
}
