// The texts the seeding fetched (and converted or rendered) to count their records, kept for the
// worker that takes the page, so that a page is fetched once: in memory up to one bound, then in
// a temporary file up to a second one, and past both not kept (the worker fetches the page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarvik {

class KeptPages final {
public:
    // Bytes of text (with their addresses) held in memory at most.
    static constexpr std::size_t DefaultMemoryBytes = std::size_t{16} << 20;
    // Bytes written to the temporary file at most.
    static constexpr std::uint64_t DefaultFileBytes = std::uint64_t{4} << 30;

    // folder: where the temporary file goes (it has no name there and goes with the process);
    // the system's temporary folder when it cannot be made there.
    explicit KeptPages(std::string folder, std::size_t memoryBytes = DefaultMemoryBytes,
                       std::uint64_t fileBytes = DefaultFileBytes);
    ~KeptPages();
    KeptPages(const KeptPages&) = delete;
    KeptPages& operator=(const KeptPages&) = delete;

    // Keeps the text of the page at url with the charset it was read in (under 自动检测 the
    // detected one, which the page's links send their queries in); an address kept twice (listed
    // twice) is given twice. Called by the seeding's counters at once.
    void Keep(const std::string& url, std::string text, std::string charset = {});
    // The text kept for url, given once, and its charset into *charset when asked; nothing when
    // none is kept or it cannot be read back. Called by the workers at once.
    std::optional<std::string> Take(const std::string& url, std::string* charset = nullptr);
    // Drops every text and the file.
    void Clear();
    // Changes the bounds; texts kept already stay where they are.
    void SetBounds(std::size_t memoryBytes, std::uint64_t fileBytes);

    std::size_t Count() const;
    std::size_t MemoryBytes() const;
    std::uint64_t FileBytes() const;

private:
    struct Held {
        std::string url;
        std::string text;
        std::string charset;
    };
    // A text in the file: its address, then the text, from offset on.
    struct Spilled {
        std::uint64_t offset = 0;
        std::uint32_t urlBytes = 0;
        std::uint32_t textBytes = 0;
        std::string charset;
    };

    // Appends to the file (made on first use); false when it cannot be written.
    bool Spill(const std::string& url, const std::string& text, Spilled& slot);
    std::optional<std::string> ReadBack(const std::string& url, const Spilled& slot) const;
    void CloseFile();

    const std::string m_folder;
    mutable std::mutex m_mutex;
    std::size_t m_memoryBound;
    std::uint64_t m_fileBound;
    // Keyed by the address's hash: an address is stored once, with its text.
    std::unordered_multimap<std::size_t, Held> m_held;
    std::unordered_multimap<std::size_t, Spilled> m_spilled;
    std::size_t m_memoryBytes = 0;
    std::uint64_t m_fileBytes = 0;
    int m_file = -1;
    bool m_fileFailed = false; // the file could not be made or written: no more is spilled
};

} // namespace tarvik
