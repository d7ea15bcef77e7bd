// A log of a task or of a worker: pairs of a time text and a message, oldest first, under a
// small lock of its own so that its writer and the owning thread can both reach it. An empty log
// holds no storage: a task that is not running keeps nothing but the book itself.
#pragma once

#include "TextBlocks.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

using LogEntry = std::pair<std::string, std::string>; // time text, message

class LogBook final {
public:
    // The beginning of the entry of every record a worker finds.
    static constexpr std::string_view FoundRecordPrefix = "找到记录：";
    using Visitor = std::function<void(std::string_view time, std::string_view message)>;

    void Append(std::string_view time, std::string_view message);
    // Appends the entry of a found record: FoundRecordPrefix followed by value.
    void AppendFoundRecord(std::string_view time, std::string_view value);
    // Appends the current time text and the message.
    void AppendNow(std::string_view message);
    void Clear();
    // Replaces the message of the last entry; its time stays. Nothing when empty.
    void ReplaceLastMessage(std::string_view message);

    std::size_t Size() const;
    // The heap bytes the log holds for its entries (blocks, slots, time texts, as reserved):
    // 0 until the first entry and again after Clear.
    std::size_t StorageBytes() const;
    // The last entry, or an empty pair.
    LogEntry Last() const;
    // The entry a log line names: the one at the index its payload carries (a worker that
    // reports several entries in one post names each), else the last; an empty pair when the
    // index is past the end.
    LogEntry Named(std::string_view payload) const;
    // Hands the entry Named gives to visit under the log's lock, without copying it (a found
    // record's message is put together again in a temporary): visit must not reach this log.
    void VisitNamed(std::string_view payload, const Visitor& visit) const;
    std::vector<LogEntry> Entries() const;

private:
    // A worker's log holds an entry per record it found, every one for the whole run, so the
    // entries are packed: the messages back to back in large blocks, without the prefix that
    // every found record's entry shares, the time texts once per change (consecutive entries
    // share their second), and per entry a few numbers.
    struct Slot {
        std::uint32_t time = 0; // index into m_times, with PrefixLeftOut when it applies
        TextBlocks::Place message;
    };
    // Set in a slot's time: its message began with FoundRecordPrefix, which is not stored.
    static constexpr std::uint32_t PrefixLeftOut = std::uint32_t{1} << 31;

    // A message as it is stored: without FoundRecordPrefix, and whether that was left out.
    struct Stored {
        std::string_view text;
        bool prefixLeftOut = false;
    };
    static Stored StoredForm(std::string_view message);
    // The slot of a stored message, its text added to the blocks.
    Slot Store(std::uint32_t time, const Stored& message);
    void Add(std::string_view time, const Stored& message);
    const std::string& TimeOf(const Slot& slot) const;
    // The message as it was appended, the prefix put back.
    std::string MessageOf(const Slot& slot) const;
    // Hands the slot's time and whole message to visit.
    void Visit(const Slot& slot, const Visitor& visit) const;
    LogEntry EntryOf(const Slot& slot) const;

    // Made by the first entry and dropped by Clear: an empty deque alone reserves half a
    // kilobyte, and a program lists thousands of tasks whose logs stay empty.
    struct Storage {
        std::vector<std::string> times;
        TextBlocks messages;
        std::deque<Slot> entries;
    };

    mutable std::mutex m_mutex;
    std::unique_ptr<Storage> m_store;
};

} // namespace tarvik
