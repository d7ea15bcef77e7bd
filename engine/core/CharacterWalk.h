// Walking engine text (GB18030) character by character: a lead byte 0x81-0xFE takes the byte
// after it along, whatever it is, or the three bytes after it when they make a four-byte code
// (a digit, a lead byte, a digit). GBK text has no four-byte codes and walks as it always did.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvik {

inline bool IsLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

// Bytes of the character that starts at index i: 1, 2 or 4 (a lead byte at the text's end
// stands alone).
std::size_t CharacterLength(std::string_view text, std::size_t i);

// Start of the character that holds index k, given that a character starts at base <= k.
std::size_t CharacterStart(std::string_view text, std::size_t base, std::size_t k);

// Whether index k lies inside a four-byte code, past its first byte. Cheap unless the bytes
// around k have the shape of one.
bool InsideFourByteCode(std::string_view text, std::size_t k);

} // namespace tarvik
