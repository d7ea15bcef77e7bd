// Character references and blank tidying on any bytes: the in-place forms agree with the
// copying ones, the tidy never grows a value and tidying twice changes nothing more.
#include "HtmlEntities.h"
#include "WhitespaceTidy.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string decoded = text;
    tarvik::DecodeHtmlEntitiesIn(decoded);
    if (decoded != tarvik::DecodeHtmlEntities(text)) {
        std::abort();
    }
    const std::string tidied = tarvik::TidyWhitespace(decoded);
    std::string again = tidied;
    tarvik::TidyWhitespaceIn(again);
    if (tidied.size() > decoded.size() || again != tidied) {
        std::abort();
    }
    return 0;
}
