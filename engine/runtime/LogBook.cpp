// Logs of tasks and workers.
#include "LogBook.h"

#include "SystemText.h"

#include <charconv>

namespace tarvik {

void LogBook::Append(std::string time, std::string message) {
    std::lock_guard lock(m_mutex);
    m_entries.emplace_back(std::move(time), std::move(message));
}

void LogBook::AppendNow(std::string message) {
    Append(NowText(), std::move(message));
}

void LogBook::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

void LogBook::ReplaceLastMessage(std::string message) {
    std::lock_guard lock(m_mutex);
    if (!m_entries.empty()) {
        m_entries.back().second = std::move(message);
    }
}

std::size_t LogBook::Size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

LogEntry LogBook::Last() const {
    std::lock_guard lock(m_mutex);
    return m_entries.empty() ? LogEntry{} : m_entries.back();
}

LogEntry LogBook::Named(const std::string& payload) const {
    std::size_t index = 0;
    const auto [end, error] =
        std::from_chars(payload.data(), payload.data() + payload.size(), index);
    if (payload.empty() || error != std::errc() || end != payload.data() + payload.size()) {
        return Last();
    }
    std::lock_guard lock(m_mutex);
    return index < m_entries.size() ? m_entries[index] : LogEntry{};
}

std::vector<LogEntry> LogBook::Entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

} // namespace tarvik
