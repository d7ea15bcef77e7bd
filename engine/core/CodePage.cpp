// GB18030 <-> Unicode. The two-byte codes (GBK's, kept byte for byte) and the four-byte codes of
// the Basic Multilingual Plane come from tables built once from iconv, so that conversions are
// plain lookups that any thread may run at the same time; the four-byte codes of the other
// planes follow the code point in one straight run and are computed.
#include "CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

constexpr char32_t ReplacementChar = 0xFFFD;

// A four-byte code b1 b2 b3 b4 (b1, b3 in 0x81-0xFE; b2, b4 digits) counted from 0x81308130.
constexpr std::uint32_t FourByteBmpCodes = 39420;         // 0x81308130-0x8431A439: the BMP
constexpr std::uint32_t FirstSupplementaryIndex = 189000; // 0x90308130 is U+10000
constexpr char32_t LastCodePoint = 0x10FFFF;

// The few two-byte codes that stand for a character beyond the BMP (FE51 is U+20087) are
// marked in the BMP table by a surrogate, which no code maps to, whose offset indexes this list.
constexpr char16_t FirstMark = 0xD800;
constexpr std::size_t MaxMarks = 64;

struct SupplementaryTwoByte {
    char32_t cp;
    std::uint16_t code;
};

struct Gb18030Tables {
    // Two-byte code (lead << 8 | trail) -> code point; 0 where unmapped, a mark beyond the BMP.
    std::array<char16_t, 65536> fromTwoByte{};
    std::vector<SupplementaryTwoByte> beyondBmp;
    // Index of a BMP four-byte code -> code point; 0 where unmapped.
    std::array<char16_t, FourByteBmpCodes> fromFourByte{};
    // BMP code point -> its two-byte code; 0 where it has none.
    std::array<std::uint16_t, 65536> twoByteOf{};
    // BMP code point -> index of its four-byte code plus one; 0 where it has none.
    std::array<std::uint16_t, 65536> fourByteOf{};
};

bool IsHigh(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

bool IsDigit(unsigned char b) {
    return b >= 0x30 && b <= 0x39;
}

std::string FourByteCode(std::uint32_t index) {
    std::string code(4, '\0');
    code[3] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    code[2] = static_cast<char>(0x81 + index % 126);
    index /= 126;
    code[1] = static_cast<char>(0x30 + index % 10);
    code[0] = static_cast<char>(0x81 + index / 10);
    return code;
}

std::uint32_t FourByteIndex(unsigned char b1, unsigned char b2, unsigned char b3,
                            unsigned char b4) {
    return ((static_cast<std::uint32_t>(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 +
           (b4 - 0x30);
}

// Converts codes of one width back to back in a few iconv calls (one per code iconv refuses)
// instead of one call per code: the tables are built at start, and one call per code cost as
// much as a thousand records. Each code should give one character; should the converter give
// another count, the rest is converted one code at a time. enter(i, cp) gets code i's character.
template <typename Enter>
void ConvertCodes(iconv_t cd, const std::string& in, std::size_t width, Enter enter) {
    const std::size_t count = in.size() / width;
    const auto unitAt = [](const char* bytes) {
        char32_t cp = 0;
        for (int k = 3; k >= 0; --k) {
            cp = cp << 8 | static_cast<unsigned char>(bytes[k]);
        }
        return cp;
    };
    std::vector<char> out(count * 4 + 16);
    bool oneUnitEach = true;
    for (std::size_t next = 0; next < count;) {
        char* const first = const_cast<char*>(in.data()) + next * width;
        char* inPtr = first;
        char* outPtr = out.data();
        std::size_t inLeft = oneUnitEach ? in.size() - next * width : width;
        std::size_t outLeft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool stopped =
            iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1);
        const auto read = static_cast<std::size_t>(inPtr - first);
        const auto written = static_cast<std::size_t>(outPtr - out.data());
        if (read % width != 0 || written != read / width * 4) {
            if (oneUnitEach) {
                oneUnitEach = false; // and this code again, on its own
                continue;
            }
            ++next; // a code that gives no single unit stays unmapped
            continue;
        }
        for (std::size_t i = 0; i < read / width; ++i) {
            enter(next + i, unitAt(out.data() + i * 4));
        }
        next += read / width + (stopped ? 1 : 0); // a code the converter refuses stays unmapped
    }
}

Gb18030Tables* BuildTables() {
    auto* tables = new Gb18030Tables();
    std::vector<std::uint16_t> codes;
    std::string in;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F) {
                codes.push_back(static_cast<std::uint16_t>(lead << 8 | trail));
                in.push_back(static_cast<char>(lead));
                in.push_back(static_cast<char>(trail));
            }
        }
    }
    const auto enterTwoByte = [&](std::size_t i, char32_t cp) {
        if (tables->fromTwoByte[codes[i]] != 0) {
            return;
        }
        if (cp >= 0x10000) {
            if (tables->beyondBmp.size() < MaxMarks) {
                tables->fromTwoByte[codes[i]] =
                    static_cast<char16_t>(FirstMark + tables->beyondBmp.size());
                tables->beyondBmp.push_back({cp, codes[i]});
            }
            return;
        }
        tables->fromTwoByte[codes[i]] = static_cast<char16_t>(cp);
        if (cp >= 0x80 && tables->twoByteOf[cp] == 0) {
            tables->twoByteOf[cp] = codes[i];
        }
    };
    // GBK's codes first, so that every character GBK has keeps the code it had there; then
    // GB18030's further two-byte codes, then its four-byte ones.
    for (const char* name : {"GBK", "GB18030"}) {
        iconv_t cd = iconv_open("UTF-32LE", name);
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            ConvertCodes(cd, in, 2, enterTwoByte);
            iconv_close(cd);
        }
    }
    iconv_t cd = iconv_open("UTF-32LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return tables;
    }
    in.clear();
    for (std::uint32_t index = 0; index < FourByteBmpCodes; ++index) {
        in += FourByteCode(index);
    }
    ConvertCodes(cd, in, 4, [&](std::size_t i, char32_t cp) {
        if (cp >= 0x10000 || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return;
        }
        tables->fromFourByte[i] = static_cast<char16_t>(cp);
        if (cp >= 0x80 && tables->twoByteOf[cp] == 0 && tables->fourByteOf[cp] == 0) {
            tables->fourByteOf[cp] = static_cast<std::uint16_t>(i + 1);
        }
    });
    iconv_close(cd);
    return tables;
}

const Gb18030Tables& Tables() {
    static const std::unique_ptr<Gb18030Tables> tables(BuildTables());
    return *tables;
}

void AppendGb18030(std::string& out, char32_t cp, const Gb18030Tables& tables) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    if (cp < 0x10000) {
        if (const std::uint16_t code = tables.twoByteOf[cp]; code != 0) {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        } else if (const std::uint16_t four = tables.fourByteOf[cp]; four != 0) {
            out += FourByteCode(four - 1u);
        } else {
            out.push_back('?');
        }
        return;
    }
    for (const SupplementaryTwoByte& two : tables.beyondBmp) {
        if (two.cp == cp) {
            out.push_back(static_cast<char>(two.code >> 8));
            out.push_back(static_cast<char>(two.code & 0xFF));
            return;
        }
    }
    out += FourByteCode(FirstSupplementaryIndex + (cp - 0x10000));
}

// Decodes one UTF-8 sequence at i; returns the code point and advances i, or nothing when the
// sequence is malformed or truncated.
std::optional<char32_t> DecodeUtf8At(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    char32_t cp;
    char32_t minimum;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + extra >= s.size()) {
        return std::nullopt;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = cp << 6 | (b & 0x3F);
    }
    if (cp < minimum || cp > LastCodePoint || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    i += extra + 1;
    return cp;
}

// UTF-8 to GB18030. A malformed sequence empties the result when strict; otherwise its first byte
// becomes "?" and the conversion goes on after it.
std::string ConvertUtf8(std::string_view utf8, bool strict) {
    const Gb18030Tables& tables = Tables();
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> cp = DecodeUtf8At(utf8, i);
        if (cp) {
            AppendGb18030(out, *cp, tables);
        } else if (strict) {
            return {};
        } else {
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

} // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf8ToGb18030Strict(std::string_view utf8) {
    return ConvertUtf8(utf8, true);
}

std::string Utf8ToGb18030(std::string_view utf8) {
    return ConvertUtf8(utf8, false);
}

namespace {

// The decoding of Gb18030ToUtf8; mark(source, utf8) is called where each run of ASCII bytes and
// each other character begins, with its offsets in the engine text and in the UTF-8 text.
template <typename Mark> void DecodeGb18030(std::string_view text, std::string& out, Mark mark) {
    const Gb18030Tables& tables = Tables();
    out.reserve(text.size() + text.size() / 2);
    const auto byteAt = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
    for (size_t i = 0; i < text.size();) {
        mark(i, out.size());
        // A run of ASCII bytes, the bulk of most fields, is copied as it stands.
        size_t ascii = i;
        while (ascii < text.size() && byteAt(ascii) < 0x80) {
            ++ascii;
        }
        if (ascii > i) {
            out.append(text.data() + i, ascii - i);
            i = ascii;
            continue;
        }
        const unsigned char b0 = byteAt(i);
        if (i + 1 < text.size() && IsHigh(b0)) {
            const unsigned char b1 = byteAt(i + 1);
            if (IsDigit(b1) && i + 3 < text.size() && IsHigh(byteAt(i + 2)) &&
                IsDigit(byteAt(i + 3))) {
                // A four-byte code: one character, or one U+FFFD when it names none.
                const std::uint32_t index = FourByteIndex(b0, b1, byteAt(i + 2), byteAt(i + 3));
                char32_t cp = ReplacementChar;
                if (index < FourByteBmpCodes && tables.fromFourByte[index] != 0) {
                    cp = tables.fromFourByte[index];
                } else if (index >= FirstSupplementaryIndex &&
                           index - FirstSupplementaryIndex <= LastCodePoint - 0x10000) {
                    cp = 0x10000 + (index - FirstSupplementaryIndex);
                }
                AppendUtf8(out, cp);
                i += 4;
                continue;
            }
            const char16_t cp = tables.fromTwoByte[static_cast<std::uint16_t>(b0 << 8 | b1)];
            if (cp >= FirstMark && cp < FirstMark + tables.beyondBmp.size()) {
                AppendUtf8(out, tables.beyondBmp[cp - FirstMark].cp);
                i += 2;
                continue;
            }
            if (cp != 0) {
                AppendUtf8(out, cp);
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, ReplacementChar);
        ++i;
    }
}

} // namespace

std::string Gb18030ToUtf8(std::string_view text) {
    std::string out;
    DecodeGb18030(text, out, [](size_t, size_t) {});
    return out;
}

std::string Gb18030ToUtf8(std::string_view text, std::vector<std::uint32_t>& sourceOffsets) {
    std::string out;
    sourceOffsets.clear();
    sourceOffsets.reserve(text.size() + text.size() / 2 + 1);
    std::size_t lastSource = 0;
    // Each mark closes the previous run of ASCII bytes (mapped byte by byte) or character (its
    // first UTF-8 byte mapped to its first byte, any others after it).
    const auto fill = [&](std::size_t source, std::size_t utf8) {
        const std::size_t from = sourceOffsets.size();
        sourceOffsets.resize(utf8);
        std::uint32_t* offset = sourceOffsets.data();
        const auto first = static_cast<std::uint32_t>(lastSource);
        const auto last = static_cast<std::uint32_t>(source);
        for (std::size_t k = from; k < utf8; ++k) {
            offset[k] = std::min(first + static_cast<std::uint32_t>(k - from), last);
        }
        lastSource = source;
    };
    DecodeGb18030(text, out, fill);
    fill(text.size(), out.size());
    sourceOffsets.push_back(static_cast<std::uint32_t>(text.size()));
    return out;
}

} // namespace tarvik
