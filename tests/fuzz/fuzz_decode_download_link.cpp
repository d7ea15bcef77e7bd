// Download-manager links: any text decodes to some text.
#include "DownloadLink.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::DecodeDownloadLink(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
