// Many small texts packed back to back in large blocks, so that a text costs no allocation of
// its own: a log holds a line for every record found, for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tarvik {

class TextBlocks final {
public:
    // Where a text lies.
    struct Place {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    // Stores text and then more right after it, as one text, at the end of the last block (in a
    // new block when they do not fit: twice the last one's size, from a small first block up to
    // a large one, so that a log of a few lines holds little; a longer text gets a block of its
    // own).
    Place Append(std::string_view text, std::string_view more = {});
    // The text at place; valid until that text is dropped or the blocks are cleared.
    std::string_view View(const Place& place) const;
    // Takes back the text appended last, which lies at place.
    void DropLast(const Place& place);
    void Clear() { m_blocks.clear(); }
    // The bytes the blocks reserve.
    std::size_t ReservedBytes() const;

private:
    std::deque<std::string> m_blocks;
};

} // namespace tarvik
