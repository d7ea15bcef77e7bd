// Logs of tasks and workers.
#include "LogBook.h"

#include "SystemText.h"

#include <charconv>

namespace tarvik {

LogBook::Stored LogBook::StoredForm(std::string_view message) {
    if (message.starts_with(FoundRecordPrefix)) {
        message.remove_prefix(FoundRecordPrefix.size());
        return {message, true};
    }
    return {message, false};
}

LogBook::Slot LogBook::Store(std::uint32_t time, const Stored& message) {
    return {message.prefixLeftOut ? time | PrefixLeftOut : time, m_messages.Append(message.text)};
}

const std::string& LogBook::TimeOf(const Slot& slot) const {
    return m_times[slot.time & ~PrefixLeftOut];
}

std::string LogBook::MessageOf(const Slot& slot) const {
    std::string message((slot.time & PrefixLeftOut) != 0 ? FoundRecordPrefix : "");
    message += m_messages.View(slot.message);
    return message;
}

void LogBook::Visit(const Slot& slot, const Visitor& visit) const {
    if ((slot.time & PrefixLeftOut) == 0) {
        visit(TimeOf(slot), m_messages.View(slot.message)); // without a copy
    } else {
        visit(TimeOf(slot), MessageOf(slot));
    }
}

LogEntry LogBook::EntryOf(const Slot& slot) const {
    return {TimeOf(slot), MessageOf(slot)};
}

void LogBook::Add(std::string_view time, const Stored& message) {
    std::lock_guard lock(m_mutex);
    if (m_times.empty() || m_times.back() != time) {
        m_times.emplace_back(time);
    }
    m_slots.push_back(Store(static_cast<std::uint32_t>(m_times.size() - 1), message));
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
    m_times.clear();
    m_messages.Clear();
    m_slots.clear();
}

void LogBook::ReplaceLastMessage(std::string_view message) {
    std::lock_guard lock(m_mutex);
    if (m_slots.empty()) {
        return;
    }
    Slot& last = m_slots.back();
    m_messages.DropLast(last.message);
    last = Store(last.time & ~PrefixLeftOut, StoredForm(message));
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

void LogBook::VisitNamed(std::string_view payload, const Visitor& visit) const {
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
    Visit(m_slots[index], visit);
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
