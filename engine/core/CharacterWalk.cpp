// Character boundaries in GB18030 text. A byte that is neither a lead byte nor a digit always
// ends a character, so only the run of such bytes just before an index needs walking; in Chinese
// text that run is the whole stretch of hanzi before it, so it is measured sixteen bytes at a
// time, and without a digit in it the run is plain pairs.
#include "CharacterWalk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvik {

namespace {

bool IsDigitByte(unsigned char b) {
    return b >= '0' && b <= '9';
}

bool LeadAt(std::string_view text, std::size_t i) {
    return IsLeadByte(static_cast<unsigned char>(text[i]));
}

bool DigitAt(std::string_view text, std::size_t i) {
    return IsDigitByte(static_cast<unsigned char>(text[i]));
}

} // namespace

std::size_t CharacterLength(std::string_view text, std::size_t i) {
    if (!LeadAt(text, i) || i + 1 >= text.size()) {
        return 1;
    }
    if (i + 3 < text.size() && DigitAt(text, i + 1) && LeadAt(text, i + 2) &&
        DigitAt(text, i + 3)) {
        return 4;
    }
    return 2;
}

std::size_t CharacterStart(std::string_view text, std::size_t base, std::size_t k) {
    std::size_t r = k;
    bool digits = false; // whether the run [r, k) holds a digit
    bool walked = false;
#if defined(__SSE2__)
    constexpr std::size_t Lanes = 16;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    // Lead bytes 0x81-0xFE are the signed bytes above -128 and below -1.
    const __m128i belowLead = _mm_set1_epi8(-128);
    const __m128i aboveLead = _mm_set1_epi8(-1);
    const __m128i belowDigit = _mm_set1_epi8('0' - 1);
    const __m128i aboveDigit = _mm_set1_epi8('9' + 1);
    for (; r >= base + Lanes; r -= Lanes) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + r - Lanes));
        const __m128i lead =
            _mm_and_si128(_mm_cmpgt_epi8(block, belowLead), _mm_cmplt_epi8(block, aboveLead));
        const __m128i digit =
            _mm_and_si128(_mm_cmpgt_epi8(block, belowDigit), _mm_cmplt_epi8(block, aboveDigit));
        const auto digitBits = static_cast<unsigned>(_mm_movemask_epi8(digit));
        const unsigned other =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(lead, digit))) & 0xFFFFu;
        if (other != 0) {
            // The last byte of the block that is neither ends the run.
            const auto last = static_cast<unsigned>(31 - __builtin_clz(other));
            digits = digits || (digitBits >> last) != 0;
            r = r - Lanes + last + 1;
            walked = true;
            break;
        }
        digits = digits || digitBits != 0;
    }
#endif
    if (!walked) {
        while (r > base && (LeadAt(text, r - 1) || DigitAt(text, r - 1))) {
            digits = digits || DigitAt(text, r - 1);
            --r;
        }
    }
    if (!digits) {
        return (k - r) % 2 == 0 ? k : k - 1; // pairs only
    }
    for (std::size_t i = r;;) {
        const std::size_t next = i + CharacterLength(text, i);
        if (next > k) {
            return i;
        }
        i = next;
    }
}

bool InsideFourByteCode(std::string_view text, std::size_t k) {
    const std::size_t n = text.size();
    bool shaped = false;
    if (DigitAt(text, k)) {
        // the second byte of one, or its fourth
        shaped = (k >= 1 && LeadAt(text, k - 1) && k + 2 < n && LeadAt(text, k + 1) &&
                  DigitAt(text, k + 2)) ||
                 (k >= 3 && LeadAt(text, k - 1) && DigitAt(text, k - 2) && LeadAt(text, k - 3));
    } else if (LeadAt(text, k)) {
        // its third byte
        shaped = k >= 2 && k + 1 < n && DigitAt(text, k - 1) && LeadAt(text, k - 2) &&
                 DigitAt(text, k + 1);
    }
    if (!shaped) {
        return false;
    }
    const std::size_t start = CharacterStart(text, 0, k);
    return start != k && CharacterLength(text, start) == 4;
}

} // namespace tarvik
