// Base64: any text decodes, and whatever is encoded decodes back to itself.
#include "Base64.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    tarvik::Base64Decode(bytes);
    if (tarvik::Base64Decode(tarvik::Base64Encode(bytes)) != bytes) {
        std::abort();
    }
    return 0;
}
