// Percent encoding byte by byte: every byte of a GBK character becomes its own "%XX".
#include "UrlCodec.h"

namespace tarvik {

namespace {

// Upper-case digits, so a byte such as 0xC4 is always written as "%C4" and never as "%c4".
constexpr std::string_view HexDigits = "0123456789ABCDEF";

// Only ASCII letters, digits and "-./:_" pass unchanged. Every other byte is escaped one byte at a
// time, including "+", "%", "?", "&" and each byte of a multi-byte character.
bool IsCopiedAsIs(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '/' || b == ':' || b == '_';
}

// Either case is accepted. Any other character throws, so "%G1" or "%4 " fails the whole decode
// rather than being copied.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    throw UrlDecodeError();
}

} // namespace

UrlDecodeError::UrlDecodeError() : std::runtime_error("Invalid hex digit in URL") {}

std::string UrlEncode(std::string_view text, bool spaceAsPlus) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (IsCopiedAsIs(b)) {
            encoded.push_back(c);
        } else if (b == ' ' && spaceAsPlus) {
            encoded.push_back('+');
        } else {
            encoded.push_back('%');
            // The high nibble comes first: byte 0xC4 gives 'C' then '4'. A space gives "%20"
            // unless spaceAsPlus is set.
            encoded.push_back(HexDigits[b >> 4]);
            encoded.push_back(HexDigits[b & 0x0F]);
        }
    }
    return encoded;
}

std::string UrlDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "+" always decodes to a space. A literal plus survives only as "%2B", which is how
        // UrlEncode writes it.
        if (text[i] == '+') {
            decoded.push_back(' ');
        } else if (text[i] == '%') {
            // A "%" needs two more characters. "%4" at the end has size - i == 2, so it throws
            // instead of reading past the text.
            if (text.size() - i < 3) {
                throw UrlDecodeError();
            }
            // For example, "%4a" gives 4*16+10 = 74, the byte 'J'. The i += 2 and the loop's ++i
            // then skip both digits.
            decoded.push_back(
                static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

} // namespace tarvik
