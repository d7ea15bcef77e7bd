// Automatic charset of a page, as browsers find it: byte-order mark, the charset of the HTTP
// Content-Type, a meta tag near the start, then a statistical guess, and GBK when all fail.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

class PageCharset final {
public:
    // Bytes looked at for a meta tag naming the charset.
    static constexpr std::size_t MetaWindow = 4096;

    // The charset name of body (upper case, as iconv knows it); contentType is the value of
    // the response's Content-Type header, possibly empty.
    static std::string Detect(std::string_view body, std::string_view contentType);
    // body from charset into the engine's GBK: characters GBK lacks and malformed bytes become
    // "?"; a byte-order mark is dropped. GBK and its subsets pass as they are.
    static std::string ToGbk(std::string body, std::string_view charset);

    // The charset named by "text/html; charset=utf-8" or a meta tag's content; empty if none.
    static std::string CharsetParameter(std::string_view text);
    // The charset named by a <meta charset> or <meta http-equiv="Content-Type"> tag in the
    // first MetaWindow bytes; empty if none.
    static std::string MetaCharset(std::string_view body);
};

} // namespace tarvik
