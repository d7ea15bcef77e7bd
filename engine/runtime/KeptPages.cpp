// Kept page texts: a map by the address's hash in memory, and an unnamed file that only grows
// while the seeding keeps texts and goes when it is closed or the process ends.
#include "KeptPages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <limits>
#include <string_view>
#include <system_error>

namespace tarvik {

namespace {

// Different addresses may share a hash; both maps are multimaps and each lookup compares the
// address itself.
std::size_t KeyOf(const std::string& url) {
    return std::hash<std::string_view>{}(url);
}

// An unnamed file in folder: with O_TMPFILE where the file system has it, else a named one
// removed at once. -1 when neither works.
int OpenUnnamedFile(const std::string& folder) {
    // O_TMPFILE fails where the file system lacks it or folder is no directory; the named fallback
    // follows.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    // mkostemp rewrites the six X's in place, so the buffer must be writable. The unlink drops the
    // name, while the open descriptor keeps the file until it is closed.
    std::string name = (std::filesystem::path(folder) / ".kept-pages-XXXXXX").string();
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(name.c_str());
    }
    return named;
}

// pwrite uses explicit offsets, so no shared file position is moved. EINTR is retried; a zero-byte
// write counts as failure so the loop cannot spin forever.
bool WriteAll(int fd, const char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

// A read of zero means the file ended before size bytes arrived, which fails the read.
bool ReadAll(int fd, char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t read = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return false;
        }
        data += read;
        size -= static_cast<std::size_t>(read);
        offset += static_cast<std::uint64_t>(read);
    }
    return true;
}

} // namespace

KeptPages::KeptPages(std::string folder, std::size_t memoryBytes, std::uint64_t fileBytes)
    : m_folder(std::move(folder)), m_memoryBound(memoryBytes), m_fileBound(fileBytes) {}

KeptPages::~KeptPages() {
    CloseFile();
}

void KeptPages::Keep(const std::string& url, std::string text, std::string charset) {
    // Spilled records sizes as 32-bit fields, so a longer address or text is not kept at all; the
    // worker then fetches the page.
    constexpr std::size_t Largest = std::numeric_limits<std::uint32_t>::max();
    if (url.size() > Largest || text.size() > Largest) {
        return;
    }
    const std::size_t key = KeyOf(url);
    const std::size_t bytes = url.size() + text.size();
    std::lock_guard lock(m_mutex);
    // Memory first: with a 16 MiB bound and 15 MiB used, a 2 MiB text goes to the file. Only
    // address and text are counted, not the charset.
    if (m_memoryBytes + bytes <= m_memoryBound) {
        m_held.emplace(key, Held{url, std::move(text), std::move(charset)});
        m_memoryBytes += bytes;
        return;
    }
    Spilled slot;
    // When it fits neither bound or the spill fails, the text is dropped and Take later finds
    // nothing.
    if (m_fileBytes + bytes <= m_fileBound && Spill(url, text, slot)) {
        slot.charset = std::move(charset);
        m_spilled.emplace(key, std::move(slot));
    }
}

std::optional<std::string> KeptPages::Take(const std::string& url, std::string* charset) {
    const std::size_t key = KeyOf(url);
    std::lock_guard lock(m_mutex);
    auto [held, heldEnd] = m_held.equal_range(key);
    for (; held != heldEnd; ++held) {
        if (held->second.url == url) {
            std::string text = std::move(held->second.text);
            if (charset != nullptr) {
                *charset = std::move(held->second.charset);
            }
            // Subtracts exactly what Keep added, the address and text sizes.
            m_memoryBytes -= url.size() + text.size();
            m_held.erase(held);
            return text;
        }
    }
    auto [spilled, spilledEnd] = m_spilled.equal_range(key);
    for (; spilled != spilledEnd; ++spilled) {
        // A length mismatch rules a slot out without reading the file.
        if (spilled->second.urlBytes != url.size()) {
            continue;
        }
        // A failed read, or another address with the same hash, moves on to the next candidate.
        std::optional<std::string> text = ReadBack(url, spilled->second);
        if (text) {
            if (charset != nullptr) {
                *charset = std::move(spilled->second.charset);
            }
            // The file never shrinks: m_fileBytes keeps counting taken texts, so the file bound
            // caps the file's whole growth until Clear.
            m_spilled.erase(spilled);
            return text;
        }
    }
    return std::nullopt;
}

void KeptPages::Clear() {
    std::lock_guard lock(m_mutex);
    m_held = {};
    m_spilled = {};
    m_memoryBytes = 0;
    m_fileBytes = 0;
    // Clear also lifts the failure mark, so a later spill may try a new file.
    m_fileFailed = false;
    CloseFile();
}

void KeptPages::SetBounds(std::size_t memoryBytes, std::uint64_t fileBytes) {
    std::lock_guard lock(m_mutex);
    // Lowering a bound evicts nothing; Keep simply refuses until usage falls below it.
    m_memoryBound = memoryBytes;
    m_fileBound = fileBytes;
}

std::size_t KeptPages::Count() const {
    std::lock_guard lock(m_mutex);
    return m_held.size() + m_spilled.size();
}

std::size_t KeptPages::MemoryBytes() const {
    std::lock_guard lock(m_mutex);
    return m_memoryBytes;
}

std::uint64_t KeptPages::FileBytes() const {
    std::lock_guard lock(m_mutex);
    return m_fileBytes;
}

bool KeptPages::Spill(const std::string& url, const std::string& text, Spilled& slot) {
    if (m_fileFailed) {
        return false;
    }
    // The file is made on the first spill: in m_folder, else in the system's temporary folder; if
    // both fail, spilling stops for good until Clear.
    if (m_file < 0) {
        m_file = m_folder.empty() ? -1 : OpenUnnamedFile(m_folder);
        if (m_file < 0) {
            std::error_code error;
            const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
            m_file = error ? -1 : OpenUnnamedFile(temp.string());
        }
        if (m_file < 0) {
            m_fileFailed = true;
            return false;
        }
    }
    // Each successful spill advances m_fileBytes by exactly what it wrote, so it is the file's
    // end. A half-written record is left behind, but m_fileFailed stops any further spill.
    slot.offset = m_fileBytes;
    slot.urlBytes = static_cast<std::uint32_t>(url.size());
    slot.textBytes = static_cast<std::uint32_t>(text.size());
    if (!WriteAll(m_file, url.data(), url.size(), slot.offset) ||
        !WriteAll(m_file, text.data(), text.size(), slot.offset + url.size())) {
        m_fileFailed = true; // a full disk: the rest is fetched again by the workers
        return false;
    }
    m_fileBytes += url.size() + text.size();
    return true;
}

// The stored address is read and compared, which tells apart equal-length addresses with the same
// hash.
std::optional<std::string> KeptPages::ReadBack(const std::string& url, const Spilled& slot) const {
    std::string address(slot.urlBytes, '\0');
    if (m_file < 0 || !ReadAll(m_file, address.data(), address.size(), slot.offset) ||
        address != url) {
        return std::nullopt;
    }
    std::string text(slot.textBytes, '\0');
    if (!ReadAll(m_file, text.data(), text.size(), slot.offset + slot.urlBytes)) {
        return std::nullopt;
    }
    return text;
}

// Closing the last descriptor frees the unnamed file's space.
void KeptPages::CloseFile() {
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
}

} // namespace tarvik
