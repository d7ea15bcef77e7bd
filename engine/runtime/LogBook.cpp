// Logs of tasks and workers.
#include "LogBook.h"

#include "SystemText.h"

#include <charconv>

namespace tarvik {

// A message of FoundRecordPrefix then "abc" is stored as "abc" with the flag set; any other
// message is stored whole.
LogBook::Stored LogBook::StoredForm(std::string_view message) {
    if (message.starts_with(FoundRecordPrefix)) {
        message.remove_prefix(FoundRecordPrefix.size());
        return {message, true};
    }
    return {message, false};
}

// The flag shares the top bit of the time index, so time indices must stay below 2^31.
LogBook::Slot LogBook::Store(std::uint32_t time, const Stored& message) {
    return {message.prefixLeftOut ? time | PrefixLeftOut : time,
            m_store->messages.Append(message.text)};
}

const std::string& LogBook::TimeOf(const Slot& slot) const {
    return m_store->times[slot.time & ~PrefixLeftOut];
}

std::string LogBook::MessageOf(const Slot& slot) const {
    std::string message((slot.time & PrefixLeftOut) != 0 ? FoundRecordPrefix : "");
    message += m_store->messages.View(slot.message);
    return message;
}

// A plain message goes to visit as a view straight into the blocks; only a prefixed one needs a
// temporary string.
void LogBook::Visit(const Slot& slot, const Visitor& visit) const {
    if ((slot.time & PrefixLeftOut) == 0) {
        visit(TimeOf(slot), m_store->messages.View(slot.message)); // without a copy
    } else {
        visit(TimeOf(slot), MessageOf(slot));
    }
}

LogEntry LogBook::EntryOf(const Slot& slot) const {
    return {TimeOf(slot), MessageOf(slot)};
}

void LogBook::Add(std::string_view time, const Stored& message) {
    std::lock_guard lock(m_mutex);
    // The storage is made lazily, which keeps an unused log at zero heap bytes.
    if (!m_store) {
        m_store = std::make_unique<Storage>();
    }
    std::vector<std::string>& times = m_store->times;
    // Only the previous entry's time is compared: three entries in one second store one time text,
    // but a time that returns after another is stored again.
    if (times.empty() || times.back() != time) {
        times.emplace_back(time);
    }
    m_store->entries.push_back(Store(static_cast<std::uint32_t>(times.size() - 1), message));
}

void LogBook::Append(std::string_view time, std::string_view message) {
    Add(time, StoredForm(message));
}

void LogBook::AppendFoundRecord(std::string_view time, std::string_view value) {
    Add(time, {value, true});
}

void LogBook::AppendNow(std::string_view message) {
    Append(NowText(), message);
}

void LogBook::Clear() {
    std::lock_guard lock(m_mutex);
    m_store.reset();
}

void LogBook::ReplaceLastMessage(std::string_view message) {
    std::lock_guard lock(m_mutex);
    if (!m_store || m_store->entries.empty()) {
        return;
    }
    Slot& last = m_store->entries.back();
    // Removes the last message from the blocks before the replacement is appended. The time index
    // is kept, its flag cleared, and the new message's own flag is set.
    m_store->messages.DropLast(last.message);
    last = Store(last.time & ~PrefixLeftOut, StoredForm(message));
}

std::size_t LogBook::Size() const {
    std::lock_guard lock(m_mutex);
    return m_store ? m_store->entries.size() : 0;
}

std::size_t LogBook::StorageBytes() const {
    std::lock_guard lock(m_mutex);
    if (!m_store) {
        return 0;
    }
    // A deque keeps its slots in nodes of 512 bytes and a map of them.
    constexpr std::size_t DequeNode = 512;
    // An estimate: if a Slot took 16 bytes, 100 entries make 1600 / 512 + 1 = 4 nodes, 2048 bytes;
    // the +1 covers a partly filled node.
    const std::size_t slotNodes = m_store->entries.size() * sizeof(Slot) / DequeNode + 1;
    std::size_t bytes = sizeof(Storage) + m_store->messages.ReservedBytes() +
                        slotNodes * DequeNode + m_store->times.capacity() * sizeof(std::string);
    for (const std::string& time : m_store->times) {
        // A time text within an empty string's capacity lives inside the string object; only a
        // longer one owns heap bytes, its capacity plus the terminator.
        bytes += time.capacity() > std::string().capacity() ? time.capacity() + 1 : 0;
    }
    return bytes;
}

LogEntry LogBook::Last() const {
    std::lock_guard lock(m_mutex);
    return !m_store || m_store->entries.empty() ? LogEntry{} : EntryOf(m_store->entries.back());
}

LogEntry LogBook::Named(std::string_view payload) const {
    LogEntry entry;
    VisitNamed(payload, [&entry](std::string_view time, std::string_view message) {
        entry = {std::string(time), std::string(message)};
    });
    return entry;
}

// The payload is parsed outside the lock; empty, non-numeric or partly numeric text such as "3x"
// means the last entry, and "3" means index 3.
void LogBook::VisitNamed(std::string_view payload, const Visitor& visit) const {
    std::size_t index = 0;
    const auto [end, error] =
        std::from_chars(payload.data(), payload.data() + payload.size(), index);
    const bool last =
        payload.empty() || error != std::errc() || end != payload.data() + payload.size();
    std::lock_guard lock(m_mutex);
    const std::size_t size = m_store ? m_store->entries.size() : 0;
    if (last && size > 0) {
        index = size - 1;
    }
    // An empty log yields index 0 for any payload and lands here, as does a number past the end.
    if (index >= size) {
        visit({}, {}); // an index past the end names an empty entry
        return;
    }
    Visit(m_store->entries[index], visit);
}

std::vector<LogEntry> LogBook::Entries() const {
    std::lock_guard lock(m_mutex);
    std::vector<LogEntry> entries;
    if (!m_store) {
        return entries;
    }
    entries.reserve(m_store->entries.size());
    for (const Slot& slot : m_store->entries) {
        entries.push_back(EntryOf(slot));
    }
    return entries;
}

} // namespace tarvik
