// Logs of tasks and workers.
#include "LogBook.h"

#include "SystemText.h"

#include <algorithm>
#include <charconv>

namespace tarvik {

namespace {
// Bytes of messages per block; a longer message gets a block of its own.
constexpr std::size_t BlockBytes = 64 * 1024;
} // namespace

void LogBook::Place(std::string_view message, Slot& slot) {
    if (m_blocks.empty() || m_blocks.back().size() + message.size() > m_blocks.back().capacity()) {
        m_blocks.emplace_back().reserve(std::max(BlockBytes, message.size()));
    }
    std::string& block = m_blocks.back();
    slot.block = static_cast<std::uint32_t>(m_blocks.size() - 1);
    slot.offset = static_cast<std::uint32_t>(block.size());
    slot.size = static_cast<std::uint32_t>(message.size());
    block.append(message);
}

LogEntry LogBook::EntryOf(const Slot& slot) const {
    return {m_times[slot.time], m_blocks[slot.block].substr(slot.offset, slot.size)};
}

void LogBook::Append(std::string_view time, std::string_view message) {
    std::lock_guard lock(m_mutex);
    if (m_times.empty() || m_times.back() != time) {
        m_times.emplace_back(time);
    }
    Slot& slot = m_slots.emplace_back();
    slot.time = static_cast<std::uint32_t>(m_times.size() - 1);
    Place(message, slot);
}

void LogBook::AppendNow(std::string_view message) {
    Append(NowText(), message);
}

void LogBook::Clear() {
    std::lock_guard lock(m_mutex);
    m_times.clear();
    m_blocks.clear();
    m_slots.clear();
}

void LogBook::ReplaceLastMessage(std::string_view message) {
    std::lock_guard lock(m_mutex);
    if (m_slots.empty()) {
        return;
    }
    Slot& last = m_slots.back();
    m_blocks[last.block].resize(last.offset); // the last message ends its block
    if (last.offset == 0 && last.block + 1 == m_blocks.size()) {
        m_blocks.pop_back();
    }
    Place(message, last);
}

std::size_t LogBook::Size() const {
    std::lock_guard lock(m_mutex);
    return m_slots.size();
}

LogEntry LogBook::Last() const {
    std::lock_guard lock(m_mutex);
    return m_slots.empty() ? LogEntry{} : EntryOf(m_slots.back());
}

LogEntry LogBook::Named(std::string_view payload) const {
    LogEntry entry;
    VisitNamed(payload, [&entry](std::string_view time, std::string_view message) {
        entry = {std::string(time), std::string(message)};
    });
    return entry;
}

void LogBook::VisitNamed(
    std::string_view payload,
    const std::function<void(std::string_view time, std::string_view message)>& visit) const {
    std::size_t index = 0;
    const auto [end, error] =
        std::from_chars(payload.data(), payload.data() + payload.size(), index);
    const bool last =
        payload.empty() || error != std::errc() || end != payload.data() + payload.size();
    std::lock_guard lock(m_mutex);
    if (last && !m_slots.empty()) {
        index = m_slots.size() - 1;
    }
    if (index >= m_slots.size()) {
        visit({}, {}); // an index past the end names an empty entry
        return;
    }
    const Slot& slot = m_slots[index];
    visit(m_times[slot.time],
          std::string_view(m_blocks[slot.block]).substr(slot.offset, slot.size));
}

std::vector<LogEntry> LogBook::Entries() const {
    std::lock_guard lock(m_mutex);
    std::vector<LogEntry> entries;
    entries.reserve(m_slots.size());
    for (const Slot& slot : m_slots) {
        entries.push_back(EntryOf(slot));
    }
    return entries;
}

} // namespace tarvik
