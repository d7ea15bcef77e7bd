// GBK <-> Unicode through two tables built once from iconv, so that conversions are plain
// lookups that any thread may run at the same time.
#include "CodePage.h"

#include <array>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

constexpr char32_t ReplacementChar = 0xFFFD;

struct GbkTables {
    // GBK double-byte code (lead << 8 | trail) -> code point; 0 where unmapped.
    std::array<char16_t, 65536> toUnicode{};
    // BMP code point -> GBK double-byte code; 0 where GBK lacks the character.
    std::array<std::uint16_t, 65536> fromUnicode{};
};

// Enters the code point of one double-byte code into both tables.
void Enter(GbkTables& tables, std::uint16_t code, char16_t cp) {
    tables.toUnicode[code] = cp;
    if (cp >= 0x80 && tables.fromUnicode[cp] == 0) {
        tables.fromUnicode[cp] = code;
    }
}

// iconv converts every double-byte code back to back in a few calls (one per code it
// refuses) instead of one call per code: the tables are built at start, and one call per
// code cost as much as a thousand records. Each code gives one UTF-16 unit; should the
// converter ever give another count, the rest is converted one code at a time.
GbkTables* BuildTables() {
    auto* tables = new GbkTables();
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return tables;
    }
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
    const auto unitAt = [](const char* bytes) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[0]) |
                                     static_cast<unsigned char>(bytes[1]) << 8);
    };
    std::vector<char> out(in.size() + 8);
    bool oneUnitEach = true;
    for (std::size_t next = 0; next < codes.size();) {
        char* const first = in.data() + next * 2;
        char* inPtr = first;
        char* outPtr = out.data();
        std::size_t inLeft = oneUnitEach ? in.size() - next * 2 : 2;
        std::size_t outLeft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool stopped =
            iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1);
        const auto read = static_cast<std::size_t>(inPtr - first);
        const auto written = static_cast<std::size_t>(outPtr - out.data());
        if (read % 2 != 0 || written != read) {
            if (oneUnitEach) {
                oneUnitEach = false; // and this code again, on its own
                continue;
            }
            ++next; // a code that gives no single unit stays unmapped
            continue;
        }
        for (std::size_t i = 0; i < read / 2; ++i) {
            Enter(*tables, codes[next + i], unitAt(out.data() + i * 2));
        }
        next += read / 2 + (stopped ? 1 : 0); // a code the converter refuses stays unmapped
    }
    iconv_close(cd);
    return tables;
}

const GbkTables& Tables() {
    static const std::unique_ptr<GbkTables> tables(BuildTables());
    return *tables;
}

void AppendGbk(std::string& out, char32_t cp, const GbkTables& tables) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    const std::uint16_t code = cp < 0x10000 ? tables.fromUnicode[cp] : 0;
    if (code == 0) {
        out.push_back('?');
        return;
    }
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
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
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    i += extra + 1;
    return cp;
}

// UTF-8 to GBK. A malformed sequence empties the result when strict; otherwise its first byte
// becomes "?" and the conversion goes on after it.
std::string ConvertUtf8(std::string_view utf8, bool strict) {
    const GbkTables& tables = Tables();
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> cp = DecodeUtf8At(utf8, i);
        if (cp) {
            AppendGbk(out, *cp, tables);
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

std::string Utf8ToGb18030Strict(std::string_view utf8) {
    return ConvertUtf8(utf8, true);
}

std::string Utf8ToGb18030(std::string_view utf8) {
    return ConvertUtf8(utf8, false);
}

std::string Gb18030ToUtf8(std::string_view gbk) {
    const GbkTables& tables = Tables();
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    const auto appendUtf8 = [&out](char32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    };
    for (size_t i = 0; i < gbk.size();) {
        // A run of ASCII bytes, the bulk of most fields, is copied as it stands.
        size_t ascii = i;
        while (ascii < gbk.size() && static_cast<unsigned char>(gbk[ascii]) < 0x80) {
            ++ascii;
        }
        if (ascii > i) {
            out.append(gbk.data() + i, ascii - i);
            i = ascii;
            continue;
        }
        const unsigned char b0 = static_cast<unsigned char>(gbk[i]);
        if (i + 1 < gbk.size()) {
            const unsigned char b1 = static_cast<unsigned char>(gbk[i + 1]);
            const char16_t cp = tables.toUnicode[static_cast<std::uint16_t>(b0 << 8 | b1)];
            if (cp != 0) {
                appendUtf8(cp);
                i += 2;
                continue;
            }
        }
        appendUtf8(ReplacementChar);
        ++i;
    }
    return out;
}

} // namespace tarvik
