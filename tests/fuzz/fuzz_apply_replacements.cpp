// Replacement lists, stored and applied: any list decodes, encodes and applies to any value.
#include "FuzzInput.h"
#include "ReplacementList.h"
#include "Replacements.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string repText = tarvik::fuzz::Part(input);
    tarvik::ApplyReplacements(input.ConsumeRemainingBytesAsString(), repText);
    tarvik::EncodeReplacementList(tarvik::DecodeReplacementList(repText));
    return 0;
}
