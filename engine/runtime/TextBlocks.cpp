// Packed texts.
#include "TextBlocks.h"

#include <algorithm>

namespace tarvik {

namespace {
// The first block fits the few lines of a task that is only shown; each next one doubles up to
// the largest, which is large enough that a long log fills few blocks and small enough to waste
// little at the end of each.
constexpr std::size_t FirstBlockBytes = 512;
constexpr std::size_t BlockBytes = 64 * 1024;
} // namespace

TextBlocks::Place TextBlocks::Append(std::string_view text, std::string_view more) {
    const std::size_t size = text.size() + more.size();
    if (m_blocks.empty() || m_blocks.back().size() + size > m_blocks.back().capacity()) {
        const std::size_t next =
            m_blocks.empty()
                ? FirstBlockBytes
                : std::min(BlockBytes, 2 * std::max(FirstBlockBytes, m_blocks.back().capacity()));
        m_blocks.emplace_back().reserve(std::max(next, size));
    }
    std::string& block = m_blocks.back();
    const Place place{static_cast<std::uint32_t>(m_blocks.size() - 1),
                      static_cast<std::uint32_t>(block.size()), static_cast<std::uint32_t>(size)};
    block.append(text).append(more);
    return place;
}

std::string_view TextBlocks::View(const Place& place) const {
    return std::string_view(m_blocks[place.block]).substr(place.offset, place.size);
}

std::size_t TextBlocks::ReservedBytes() const {
    std::size_t bytes = 0;
    for (const std::string& block : m_blocks) {
        bytes += block.capacity() + 1;
    }
    return bytes;
}

void TextBlocks::DropLast(const Place& place) {
    m_blocks[place.block].resize(place.offset); // the last text ends its block
    if (place.offset == 0 && place.block + 1 == m_blocks.size()) {
        m_blocks.pop_back();
    }
}

} // namespace tarvik
