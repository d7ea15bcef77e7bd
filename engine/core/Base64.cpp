// Base64 of RFC 2045. The decoder skips every byte outside the alphabet, "=" included, wherever
// it stands, and drops a lone value left at the end.
#include "Base64.h"

#include <array>
#include <cstdint>

namespace tarvik {

namespace {

constexpr std::string_view Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char NotInAlphabet = 255;
// 57 input bytes make 19 groups of four characters, which is 76 characters.
constexpr std::size_t LineInputBytes = 57; // 76 characters per output line
constexpr std::string_view LineBreak = "\r\n";

// Every byte outside the alphabet maps to NotInAlphabet, '=' included, which is how the decoder
// skips padding and line breaks.
constexpr std::array<unsigned char, 256> MakeReverseTable() {
    std::array<unsigned char, 256> table{};
    table.fill(NotInAlphabet);
    for (std::size_t i = 0; i < Alphabet.size(); ++i) {
        table[static_cast<unsigned char>(Alphabet[i])] = static_cast<unsigned char>(i);
    }
    return table;
}

constexpr std::array<unsigned char, 256> Reverse = MakeReverseTable();

} // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string text;
    if (bytes.empty()) {
        return text;
    }
    // Four characters per started group plus a CR LF between lines; 100 bytes give 34*4 = 136
    // characters and (99/57) = 1 break, 138 in all.
    text.reserve((bytes.size() + 2) / 3 * 4 + (bytes.size() - 1) / LineInputBytes * 2);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // A break goes before each group that starts a new 57-byte line, never before the first,
        // so the text never ends with one.
        if (i != 0 && i % LineInputBytes == 0) {
            text.append(LineBreak);
        }
        const std::size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            // Missing bytes of the last group count as zero bits.
            group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0U);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // n real bytes fill n+1 characters; the rest are '='. For one byte: two characters,
            // then "==".
            text.push_back(j <= count ? Alphabet[group >> (18 - 6 * j) & 0x3F] : '=');
        }
    }
    return text;
}

std::string Base64Decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t group = 0;
    int values = 0;
    for (const char c : text) {
        const unsigned char value = Reverse[static_cast<unsigned char>(c)];
        if (value == NotInAlphabet) {
            continue;
        }
        // Values are shifted in six bits at a time; after four, the low 24 bits hold three whole
        // bytes.
        group = group << 6 | value;
        if (++values == 4) {
            bytes.push_back(static_cast<char>(group >> 16 & 0xFF));
            bytes.push_back(static_cast<char>(group >> 8 & 0xFF));
            bytes.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            values = 0;
        }
    }
    // Three leftover values hold 18 bits, two bytes plus 2 spare bits, hence the shifts by 10 and
    // 2; two values hold 12 bits, one byte plus 4 spare.
    if (values == 3) {
        bytes.push_back(static_cast<char>(group >> 10 & 0xFF));
        bytes.push_back(static_cast<char>(group >> 2 & 0xFF));
    } else if (values == 2) {
        bytes.push_back(static_cast<char>(group >> 4 & 0xFF));
    }
    return bytes;
}

} // namespace tarvik
