// Tag processing of a value: tags are first marked in the text ("@D&lt;" delete, "@D&lt;_" delete
// with content, "@K&lt;" keep), then the deletion marks are removed up to the tag's ">".
#include "TagStripper.h"

#include "TextReplace.h"
#include "TextSearch.h"
#include "TextSplit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvik {

namespace {

constexpr std::string_view ListSeparator = "|";
constexpr std::string_view DeleteMark = "@D&lt;";
constexpr std::string_view DeleteWithContentMark = "@D&lt;_";
constexpr std::string_view DeleteCloseMark = "@D&lt;/";
constexpr std::string_view DeleteWithContentCloseMark = "@D&lt;/_";
constexpr std::string_view KeepMark = "@K&lt;";
constexpr std::string_view KeepCloseMark = "@K&lt;/";

std::string RemoveAll(std::string_view text, std::string_view what) {
    return ReplaceAll(text, what, "");
}

// Replaces "<" + name and "</" + name, without regard to case, by the two marks + name.
void MarkTags(std::string& text, const std::string& name, std::string_view openMark,
              std::string_view closeMark) {
    if (text.find('<') == std::string::npos) {
        return;
    }
    ReplaceAllNoCaseIn(text, "<" + name, std::string(openMark) + name);
    ReplaceAllNoCaseIn(text, "</" + name, std::string(closeMark) + name);
}

// One entry of the delete list: the tag name it marks, and whether the tag's content goes too.
struct DeleteEntry {
    std::string name;
    bool withContent = false;
};

DeleteEntry ReadDeleteEntry(std::string_view entry) {
    const std::string bare = RemoveAll(RemoveAll(entry, ">"), "]");
    return {RemoveAll(RemoveAll(bare, "["), "<"), bare.starts_with("[")};
}

void MarkDeleted(std::string& text, std::string_view dHtml) {
    ForEachSplitItem(dHtml, ListSeparator, [&text](std::string_view entry) {
        const DeleteEntry deleted = ReadDeleteEntry(entry);
        if (deleted.withContent) {
            MarkTags(text, deleted.name, DeleteWithContentMark, DeleteWithContentCloseMark);
        } else {
            MarkTags(text, deleted.name, DeleteMark, DeleteCloseMark);
        }
    });
}

void MarkKept(std::string& text, std::string_view kHtml) {
    ForEachSplitItem(kHtml, ListSeparator, [&text](std::string_view entry) {
        MarkTags(text, RemoveAll(RemoveAll(entry, ">"), "<"), KeepMark, KeepCloseMark);
    });
    ReplaceAllIn(text, "<", DeleteMark);
}

bool HasAt(const std::string& text, int position, std::string_view what) {
    return position >= 1 && static_cast<std::size_t>(position) <= text.size() &&
           std::string_view(text).substr(static_cast<std::size_t>(position) - 1).starts_with(what);
}

// Removes each deletion mark through the ">" that ends its tag; a "_" mark also takes everything
// up to its matching closing "_" mark. Stops at the first mark without a ">" after it.
void RemoveMarkedTags(std::string& text) {
    const int markLength = static_cast<int>(DeleteMark.size());
    // Marks are removed from the first one on, so the text before the last removal holds no
    // whole mark: only one completed across the splice can start up to markLength - 1 before it.
    int searchFrom = 1;
    for (int p = FindTextFrom(DeleteMark, text, searchFrom); p != 0;
         p = FindTextFrom(DeleteMark, text, searchFrom)) {
        int q = p + markLength;
        int depth = HasAt(text, q, "_") ? 1 : 0;
        while (depth > 0) {
            const int r = FindTextFrom(DeleteMark, text, q);
            if (r == 0) {
                break;
            }
            q = r + markLength;
            if (HasAt(text, q, "_")) {
                ++depth;
            } else if (HasAt(text, q, "/_")) {
                --depth;
            }
        }
        const int g = FindTextFrom(">", text, q);
        if (g == 0) {
            return;
        }
        text.erase(static_cast<std::size_t>(p) - 1, static_cast<std::size_t>(g - p + 1));
        searchFrom = p - (markLength - 1);
    }
}

// Whether the delete list starts with an entry that names no tag (an empty list, "<>", "|…"):
// its plain mark then takes every "<" that starts a character, and nothing after it finds a "<".
bool DeletesEveryTag(std::string_view dHtml) {
    if (dHtml.empty()) {
        return true; // as rules usually have it
    }
    const DeleteEntry first = ReadDeleteEntry(dHtml.substr(0, dHtml.find(ListSeparator)));
    return first.name.empty() && !first.withContent;
}

// Index of the first "<" at or after from that the replace-all of the marking takes: one that
// starts a GBK character. A "<" right after an odd run of lead bytes is their second byte and
// stays unmarked. A character must start at from.
std::size_t NextMarkedLessThan(std::string_view text, std::size_t from) {
    for (std::size_t k = text.find('<', from); k != std::string_view::npos;
         k = text.find('<', k + 1)) {
        if (StartsCharacter(text, from, k)) {
            return k;
        }
        from = k + 1; // a "<" ends a character either way
    }
    return std::string_view::npos;
}

bool ByteIs(std::string_view text, std::size_t at, char c) {
    return at < text.size() && text[at] == c;
}

// Moves count bytes of text from index from down to index to (to <= from).
void MoveDown(std::string& text, std::size_t to, std::size_t from, std::size_t count) {
    std::char_traits<char>::move(text.data() + to, text.data() + from, count);
}

// The whole tag step for a value holding no "@" when every tag is deleted. The only marks are
// then the marked "<" bytes themselves, the text before a removal holds no "@" that a splice could
// complete into a mark, and there is no keep mark to bring back; so one walk removes each marked
// "<" through its ">" (a "_" tag through its matching "/_" one), exactly as the step-by-step
// passes would, and writes the text still left after a tag without ">" with its marks.
void DeleteEveryTagWithoutMarks(std::string& text) {
    const std::string_view source = text;
    std::size_t kept = 0; // bytes of the result so far, at the front of text
    std::size_t read = 0; // where the part not yet walked starts
    for (std::size_t p = NextMarkedLessThan(source, read); p != std::string_view::npos;
         p = NextMarkedLessThan(source, read)) {
        MoveDown(text, kept, read, p - read);
        kept += p - read;
        std::size_t q = p + 1; // just after the mark, which stands for the "<"
        int depth = ByteIs(source, q, '_') ? 1 : 0;
        while (depth > 0) {
            const std::size_t r = NextMarkedLessThan(source, q);
            if (r == std::string_view::npos) {
                break;
            }
            q = r + 1;
            if (ByteIs(source, q, '_')) {
                ++depth;
            } else if (ByteIs(source, q, '/') && ByteIs(source, q + 1, '_')) {
                --depth;
            }
        }
        const std::size_t g = source.find('>', q);
        if (g == std::string_view::npos) {
            std::string rest(source.substr(p));
            ReplaceAllIn(rest, "<", DeleteMark);
            text.resize(kept);
            text.append(rest);
            return;
        }
        read = g + 1; // a ">" ends a character either way
    }
    MoveDown(text, kept, read, source.size() - read);
    text.resize(kept + source.size() - read);
}

// Which of the bytes that every step starts at, "<" and the "@" of a mark, a value holds: both
// looked for in one pass, sixteen bytes at a time.
struct StepBytes {
    bool lessThan = false;
    bool at = false;
};

StepBytes FindStepBytes(std::string_view text) {
    StepBytes found;
#if defined(__SSE2__)
    constexpr std::size_t Lanes = 16;
    if (text.size() >= Lanes) {
        const __m128i lessThan = _mm_set1_epi8('<');
        const __m128i at = _mm_set1_epi8('@');
        __m128i anyLessThan = _mm_setzero_si128();
        __m128i anyAt = _mm_setzero_si128();
        // The last block overlaps the one before it instead of leaving a tail.
        for (std::size_t i = 0; i < text.size(); i += Lanes) {
            const std::size_t from = i + Lanes <= text.size() ? i : text.size() - Lanes;
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
            anyLessThan = _mm_or_si128(anyLessThan, _mm_cmpeq_epi8(block, lessThan));
            anyAt = _mm_or_si128(anyAt, _mm_cmpeq_epi8(block, at));
        }
        found.lessThan = _mm_movemask_epi8(anyLessThan) != 0;
        found.at = _mm_movemask_epi8(anyAt) != 0;
        return found;
    }
#endif
    for (const char c : text) {
        found.lessThan |= c == '<';
        found.at |= c == '@';
    }
    return found;
}

} // namespace

std::string StripTags(std::string_view text, std::string_view dHtml, std::string_view kHtml) {
    std::string value(text);
    StripTagsIn(value, dHtml, kHtml);
    return value;
}

void StripTagsIn(std::string& text, std::string_view dHtml, std::string_view kHtml) {
    // Every step starts at a "<" or at a mark's "@": a value with neither stays as it is.
    const StepBytes holds = FindStepBytes(text);
    if (!holds.at && !holds.lessThan) {
        return;
    }
    if (!holds.at && DeletesEveryTag(dHtml)) {
        DeleteEveryTagWithoutMarks(text);
        return;
    }
    MarkDeleted(text, dHtml);
    MarkKept(text, kHtml);
    RemoveMarkedTags(text);
    ReplaceAllIn(text, KeepMark, "<");
}

} // namespace tarvik
