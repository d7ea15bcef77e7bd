// Links made absolute against a base address, and parent directories collapsed.
#include "FuzzInput.h"
#include "UrlHelpers.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string base = tarvik::fuzz::Part(input);
    const std::string link = input.ConsumeRemainingBytesAsString();
    tarvik::ResolveUrl(link, base);
    tarvik::CollapseParentDirs(link);
    tarvik::UrlDirectory(link);
    tarvik::UrlSiteRoot(link);
    return 0;
}
