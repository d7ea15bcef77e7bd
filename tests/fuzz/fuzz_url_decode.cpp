// Percent decoding: any text decodes or fails with the one error, and whatever is encoded, with
// either treatment of spaces, decodes back to itself.
#include "UrlCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        tarvik::UrlDecode(text);
    } catch (const tarvik::UrlDecodeError&) {
    }
    for (const bool spaceAsPlus : {false, true}) {
        if (tarvik::UrlDecode(tarvik::UrlEncode(text, spaceAsPlus)) != text) {
            std::abort();
        }
    }
    return 0;
}
