// Thunder links wrap the address as "AA" + url + "ZZ", FlashGet ones as "[FLASHGET]" + url +
// "[FLASHGET]", both in Base64 after the scheme.
#include "DownloadLink.h"

#include "Base64.h"
#include "TextReplace.h"

namespace tarvik {

namespace {

constexpr std::string_view SchemeEnd = "://";
constexpr std::string_view FlashGetMark = "[flashget]";
constexpr std::string_view ThunderHead = "AA";
constexpr std::string_view ThunderTail = "ZZ";

} // namespace

std::string DecodeDownloadLink(std::string_view link) {
    if (const std::size_t at = link.find(SchemeEnd); at != std::string_view::npos) {
        link.remove_prefix(at + SchemeEnd.size());
    }
    link = link.substr(0, link.find('&'));
    std::string text = ReplaceAllNoCase(Base64Decode(link), FlashGetMark, "");
    if (text.starts_with(ThunderHead)) {
        text.erase(0, ThunderHead.size());
    }
    if (text.ends_with(ThunderTail)) {
        text.erase(text.size() - ThunderTail.size());
    }
    return text;
}

} // namespace tarvik
