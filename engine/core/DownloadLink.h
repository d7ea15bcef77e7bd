// Links of download managers (Thunder, FlashGet and the like) carry the address in Base64.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

std::string DecodeDownloadLink(std::string_view link);

} // namespace tarvik
