// The marker search. It scans for the two rarest bytes of the pattern (each with its fold partner)
// sixteen candidates at a time, and compares the whole pattern only where both are present.
#include "TextSearch.h"

#include "CharacterWalk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvik {

namespace {

constexpr std::array<unsigned char, 256> MakeCaseFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = static_cast<unsigned char>(b);
    }
    for (int b = 0x61; b <= 0x7A; ++b) {
        table[b] = static_cast<unsigned char>(b - 0x20);
    }
    for (int b = 0xE0; b <= 0xFF; ++b) {
        table[b] = static_cast<unsigned char>(b - 0x20);
    }
    constexpr unsigned char pairs[][2] = {{0x83, 0x81}, {0x90, 0x80}, {0x9A, 0x8A}, {0x9C, 0x8C},
                                          {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1},
                                          {0xB3, 0xB2}, {0xB4, 0xA5}, {0xB8, 0xA8}, {0xBA, 0xAA},
                                          {0xBC, 0xA3}, {0xBE, 0xBD}, {0xBF, 0xAF}};
    for (const auto& pair : pairs) {
        table[pair[0]] = pair[1];
    }
    return table;
}

} // namespace

const std::array<unsigned char, 256> CaseFoldTable = MakeCaseFoldTable();

namespace {

constexpr std::array<unsigned char, 256> Fold = MakeCaseFoldTable();

// Every fold class holds one or two bytes; this gives each byte the other one (or itself).
constexpr std::array<unsigned char, 256> MakePartnerTable() {
    std::array<unsigned char, 256> partner{};
    for (int b = 0; b < 256; ++b) {
        partner[b] = static_cast<unsigned char>(b);
        for (int other = 0; other < 256; ++other) {
            if (other != b && Fold[other] == Fold[b]) {
                partner[b] = static_cast<unsigned char>(other);
            }
        }
    }
    return partner;
}

constexpr std::array<unsigned char, 256> Partner = MakePartnerTable();

// A rough rank of how often a folded byte occurs on HTML pages with GBK text (higher is more
// common). Only the order matters: the scan keys on the pattern's least common bytes.
constexpr std::array<unsigned char, 256> MakeFrequencyRank() {
    std::array<unsigned char, 256> rank{};
    for (int b = 0; b < 256; ++b) {
        rank[b] = b < 0x20 ? 20 : b < 0x80 ? 150 : 100;
    }
    for (int b = 0xB0; b <= 0xF7; ++b) {
        rank[b] = 120; // GBK lead bytes of the common hanzi (their partners fold onto them)
    }
    rank[0xA1] = 140; // "、", "。", "　" and the other full-width punctuation
    for (unsigned char b : {'\n', '\r', '\t'}) {
        rank[b] = 200;
    }
    for (unsigned char b = '0'; b <= '9'; ++b) {
        rank[b] = 190;
    }
    for (const char* common = "LDCHUMPFGWYB.:-_;&#'(),"; *common != 0; ++common) {
        rank[static_cast<unsigned char>(*common)] = 200;
    }
    for (const char* commonest = " ETAOINSR<>\"=/"; *commonest != 0; ++commonest) {
        rank[static_cast<unsigned char>(*commonest)] = 250;
    }
    return rank;
}

constexpr std::array<unsigned char, 256> FrequencyRank = MakeFrequencyRank();

unsigned char Byte(std::string_view text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

template <typename Word> bool SameWord(const char* want, const unsigned char* have) {
    Word a = 0;
    Word b = 0;
    std::memcpy(&a, want, sizeof a);
    std::memcpy(&b, have, sizeof b);
    return a == b;
}

// Whether the candidate holds the pattern byte for byte, compared a word at a time, the last word
// overlapping the one before it; a pattern longer than a word is compared from j on, and j is left
// at the first word that differs.
template <typename Word>
bool SameBytes(std::string_view pattern, const unsigned char* candidate, std::size_t& j) {
    constexpr std::size_t Stretch = sizeof(Word);
    const std::size_t m = pattern.size();
    while (j + Stretch < m && SameWord<Word>(pattern.data() + j, candidate + j)) {
        j += Stretch;
    }
    return j + Stretch >= m &&
           SameWord<Word>(pattern.data() + m - Stretch, candidate + m - Stretch);
}

// The whole pattern compared at a candidate, through the fold table. Markers mostly stand on the
// page in the case they are written in, so the bytes are first compared as they are, in words
// as wide as the pattern allows, and only the rest from the first word that differs is folded.
// Most searches of a record run over a few dozen bytes, so the calls' own cost counts: this and
// the wide scan are inlined into the search.
[[gnu::always_inline]] inline bool MatchesAt(std::string_view pattern,
                                             const unsigned char* candidate) {
    const std::size_t m = pattern.size();
    std::size_t j = 0;
    if (m >= sizeof(std::uint64_t)   ? SameBytes<std::uint64_t>(pattern, candidate, j)
        : m >= sizeof(std::uint32_t) ? SameBytes<std::uint32_t>(pattern, candidate, j)
        : m >= sizeof(std::uint16_t) ? SameBytes<std::uint16_t>(pattern, candidate, j)
                                     : candidate[0] == Byte(pattern, 0)) {
        return true;
    }
    for (; j < m; ++j) {
        const unsigned char want = Byte(pattern, j);
        if (candidate[j] != want && Fold[candidate[j]] != Fold[want]) {
            return false;
        }
    }
    return true;
}

constexpr std::array<unsigned char, 256> MakeRankOfByte() {
    std::array<unsigned char, 256> rank{};
    for (int b = 0; b < 256; ++b) {
        rank[b] = FrequencyRank[Fold[b]];
    }
    return rank;
}

constexpr std::array<unsigned char, 256> RankOfByte = MakeRankOfByte();

// Only the pattern's first bytes are weighed, so that a call on a short stretch of page, the
// usual case between two markers, costs little more than the scan itself.
constexpr std::size_t KeyWindow = 16;

// The pattern offsets of its rarest byte and of its second rarest one of another fold class
// (the same offset again when the pattern has only one class).
struct KeyOffsets {
    std::size_t first = 0;
    std::size_t second = 0;
};

KeyOffsets ChooseKeyOffsets(std::string_view pattern) {
    constexpr unsigned NoRank = 256;
    KeyOffsets keys;
    unsigned firstRank = RankOfByte[Byte(pattern, 0)];
    unsigned secondRank = NoRank;
    const std::size_t window = pattern.size() < KeyWindow ? pattern.size() : KeyWindow;
    for (std::size_t j = 1; j < window; ++j) {
        const unsigned rank = RankOfByte[Byte(pattern, j)];
        if (rank < firstRank) {
            keys.second = keys.first;
            secondRank = firstRank;
            keys.first = j;
            firstRank = rank;
        } else if (rank < secondRank && Fold[Byte(pattern, j)] != Fold[Byte(pattern, keys.first)]) {
            keys.second = j;
            secondRank = rank;
        }
    }
    if (secondRank == NoRank) {
        keys.second = keys.first;
    }
    return keys;
}

// One candidate at a time, keyed on the rarest byte: the tail after the wide scan, and the whole
// scan where there is no SSE2.
std::size_t ScanNarrow(std::string_view pattern, std::string_view text, std::size_t from,
                       std::size_t last, const KeyOffsets& keys) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char key = Fold[Byte(pattern, keys.first)];
    for (std::size_t p = from; p <= last; ++p) {
        if (Fold[data[p + keys.first]] == key && MatchesAt(pattern, data + p)) {
            return p + 1;
        }
    }
    return 0;
}

#if defined(__SSE2__)
constexpr std::size_t Lanes = 16;

__m128i ClassMask(const unsigned char* at, unsigned char member) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i one = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(member)));
    const __m128i other = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(Partner[member])));
    return _mm_or_si128(one, other);
}

// Sixteen candidates at a time from from up to last, as long as whole blocks fit; from is left
// at the first candidate not yet looked at.
[[gnu::always_inline]] inline std::size_t ScanWide(std::string_view pattern,
                                                   const unsigned char* data, std::size_t& from,
                                                   std::size_t last, const KeyOffsets& keys) {
    const unsigned char first = Byte(pattern, keys.first);
    const unsigned char second = Byte(pattern, keys.second);
    // Every load of a block stays inside the text, since the block's candidates are all <= last.
    for (; from + Lanes - 1 <= last; from += Lanes) {
        const __m128i both = _mm_and_si128(ClassMask(data + from + keys.first, first),
                                           ClassMask(data + from + keys.second, second));
        auto bits = static_cast<unsigned>(_mm_movemask_epi8(both));
        while (bits != 0) {
            const auto lane = static_cast<std::size_t>(__builtin_ctz(bits));
            if (MatchesAt(pattern, data + from + lane)) {
                return from + lane + 1;
            }
            bits &= bits - 1;
        }
    }
    return 0;
}

// Markers of a rule mostly stand a few dozen bytes on: the first candidates are keyed on the
// pattern's first and last bytes, which costs nothing to choose, and only a longer scan weighs
// the pattern for its rarest bytes.
constexpr std::size_t NearCandidates = 4 * Lanes;
#endif

// Only a pattern whose first byte is a digit or a byte above 0x7F (or folds onto one) can match
// inside a four-byte code: its other bytes are lead bytes, and lead bytes fold among themselves.
bool MayStartInsideCode(std::string_view pattern) {
    const unsigned char first = Byte(pattern, 0);
    return first >= 0x80 || (first >= '0' && first <= '9');
}

// The first candidate from start on, wherever it starts.
[[gnu::always_inline]] inline int FindCandidate(std::string_view pattern, std::string_view text,
                                                int start) {
    std::size_t from = start <= 1 ? 0 : static_cast<std::size_t>(start) - 1;
    const std::size_t last = text.size() - pattern.size(); // last 0-based candidate
    if (from > last) {
        return 0;
    }
    KeyOffsets keys{0, pattern.size() - 1};
#if defined(__SSE2__)
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t nearLast = last - from < NearCandidates ? last : from + NearCandidates - 1;
    if (const std::size_t hit = ScanWide(pattern, data, from, nearLast, keys); hit != 0) {
        return static_cast<int>(hit);
    }
    if (from + Lanes - 1 <= last) {
        keys = ChooseKeyOffsets(pattern);
        if (const std::size_t hit = ScanWide(pattern, data, from, last, keys); hit != 0) {
            return static_cast<int>(hit);
        }
    }
#else
    keys = ChooseKeyOffsets(pattern);
#endif
    return static_cast<int>(ScanNarrow(pattern, text, from, last, keys));
}

} // namespace

int FindTextFrom(std::string_view pattern, std::string_view text, int start) {
    if (pattern.empty() || text.empty() || pattern.size() > text.size() ||
        text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return 0;
    }
    int hit = FindCandidate(pattern, text, start);
    if (hit == 0 || !MayStartInsideCode(pattern)) {
        return hit;
    }
    // A match may start on the second byte of a two-byte character, as it always could, but
    // never inside a four-byte code: one starting there is passed over.
    while (hit != 0 && InsideFourByteCode(text, static_cast<std::size_t>(hit) - 1)) {
        hit = FindCandidate(pattern, text, hit + 1);
    }
    return hit;
}

} // namespace tarvik
