// Percent-encoding an address for the request: UTF-8 in the path, the page's own encoding in the
// query, as browsers do for http and https.
#include "RequestUrl.h"

#include "CodePage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <iconv.h>

namespace tarvik {
namespace {

// Uppercase digits, so that byte 0xE4 becomes "%E4": 0xE4 >> 4 is 14, giving 'E', and 0xE4 & 0x0F
// is 4.
constexpr std::string_view HexDigits = "0123456789ABCDEF";
// For these names the query's engine bytes go out unconverted. The names are compared with the
// label after it has been uppercased.
constexpr std::array<std::string_view, 7> EngineFamily = {"GB18030", "GBK",    "GB2312",    "CP936",
                                                          "X-GBK",   "EUC-CN", "GB_2312-80"};
// Labels a browser reads as windows-1252.
constexpr std::array<std::string_view, 5> Latin1Family = {"US-ASCII", "ASCII", "ISO-8859-1",
                                                          "LATIN1", "ISO8859-1"};

// '%' is in neither set, so an escape already in the address is sent once and not encoded a second
// time.
bool EncodedInPath(unsigned char b) {
    return b <= 0x20 || b >= 0x7F || b == '"' || b == '<' || b == '>' || b == '`' || b == '{' ||
           b == '}';
}

// The query's set has '\'' in place of the path's '`', '{' and '}'.
bool EncodedInQuery(unsigned char b) {
    return b <= 0x20 || b >= 0x7F || b == '"' || b == '<' || b == '>' || b == '\'';
}

template <typename Encoded>
void AppendEncoded(std::string& out, std::string_view bytes, Encoded encoded) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (encoded(b)) {
            out.push_back('%');
            out.push_back(HexDigits[b >> 4]);
            out.push_back(HexDigits[b & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
}

bool HasNonAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string Upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// The code point of the UTF-8 sequence at utf8[i] and its length (1 for a stray byte).
std::size_t Utf8Sequence(std::string_view utf8, std::size_t i, char32_t& cp) {
    // A lead byte below 0xC0 (ASCII or a stray continuation byte) gives length 1, C0–DF gives 2,
    // E0–EF gives 3, and anything higher gives 4. The continuation bytes themselves are not
    // checked.
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = b0 < 0xC0 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text comes back as its lead byte alone, with length 1.
    if (length == 1 || i + length > utf8.size()) {
        cp = b0;
        return 1;
    }
    // The mask keeps the lead byte's payload bits; for length 3 it is 0xFF >> 4 = 0x0F. For E4 B8
    // AD this gives 0x4, then 0x138, then 0x4E2D.
    cp = b0 & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    return length;
}

// The query (UTF-8) in charset, encoded; false when iconv does not know the charset.
bool AppendQueryIn(std::string& out, std::string_view utf8, const std::string& charset) {
    iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    std::array<char, 1024> buffer{};
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    // The output goes through a 1024-byte buffer. E2BIG only means the buffer is full, so its
    // bytes are percent-encoded and the loop converts the rest.
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        AppendEncoded(out, std::string_view(buffer.data(), buffer.size() - outLeft),
                      EncodedInQuery);
        // On any other error `in` stands at the failing character. It is written as an encoded
        // "&#N;" and then skipped; U+4E2D, for one, becomes "%26%2320013%3B".
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character the charset lacks goes as its numeric reference, as a form sends it.
            char32_t cp = 0;
            const std::size_t length =
                Utf8Sequence(utf8, static_cast<std::size_t>(in - utf8.data()), cp);
            out += "%26%23" + std::to_string(cp) + "%3B";
            in += length;
            // The min keeps inLeft from wrapping below zero.
            inLeft -= std::min(length, inLeft);
            // Resets iconv's shift state before conversion goes on past the skipped character.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    // The result is true even when characters were replaced; only an unknown charset gives false.
    return true;
}

void AppendQuery(std::string& out, std::string_view query, std::string_view queryCharset) {
    // An all-ASCII query is the same in every charset here, so no conversion is done.
    if (!HasNonAscii(query)) {
        AppendEncoded(out, query, EncodedInQuery);
        return;
    }
    const std::string name = Upper(queryCharset);
    if (std::find(EngineFamily.begin(), EngineFamily.end(), name) != EngineFamily.end()) {
        AppendEncoded(out, query, EncodedInQuery);
        return;
    }
    // Every branch below works from UTF-8, converted from the engine's GB18030 bytes.
    const std::string utf8 = Gb18030ToUtf8(query);
    if (name.empty() || name.starts_with("UTF")) {
        AppendEncoded(out, utf8, EncodedInQuery);
        return;
    }
    const bool latin1 =
        std::find(Latin1Family.begin(), Latin1Family.end(), name) != Latin1Family.end();
    // Labels of the Latin-1 family go to iconv as WINDOWS-1252. A charset iconv cannot open falls
    // back to UTF-8.
    if (!AppendQueryIn(out, utf8, latin1 ? std::string("WINDOWS-1252") : name)) {
        AppendEncoded(out, utf8, EncodedInQuery);
    }
}

} // namespace

std::string RequestUrl(std::string_view url, std::string_view queryCharset) {
    // The fragment is dropped before anything else.
    url = url.substr(0, url.find('#'));
    const bool plain = std::none_of(url.begin(), url.end(), [](char c) {
        return EncodedInPath(static_cast<unsigned char>(c)) ||
               EncodedInQuery(static_cast<unsigned char>(c));
    });
    // When no byte falls in either encoded set, the address is returned as it stands.
    if (plain) {
        return std::string(url);
    }
    const std::size_t schemeEnd = url.find("://");
    const std::size_t hostStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    const std::size_t pathStart = std::min(url.find_first_of("/?", hostStart), url.size());
    const std::size_t queryStart = std::min(url.find('?', pathStart), url.size());
    std::string out;
    out.reserve(url.size() * 3);
    out.append(url.substr(0, hostStart));
    const std::string_view host = url.substr(hostStart, pathStart - hostStart);
    // The host is never percent-encoded; it is only converted to UTF-8 when it holds non-ASCII
    // bytes.
    out.append(HasNonAscii(host) ? Gb18030ToUtf8(host) : std::string(host));
    const std::string_view path = url.substr(pathStart, queryStart - pathStart);
    // The converted path is a temporary, and it lives until AppendEncoded returns.
    AppendEncoded(out, HasNonAscii(path) ? std::string_view(Gb18030ToUtf8(path)) : path,
                  EncodedInPath);
    AppendQuery(out, url.substr(queryStart), queryCharset);
    return out;
}

} // namespace tarvik
