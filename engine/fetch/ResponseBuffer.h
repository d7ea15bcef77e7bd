// What one transfer receives: the header block of the latest response and its body, each
// within its cap.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik {

class ResponseBuffer final {
public:
    explicit ResponseBuffer(std::size_t maxBodyBytes);

    // libcurl's header and write callbacks; the user pointer is the buffer.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

    // Header blocks received in full, informational (1xx) responses not counted. When it
    // exceeds the redirects followed by one, the last response was opened.
    int CompletedBlocks() const { return m_completedBlocks; }

    // The status line and header lines, each ended by CR LF (left out when they passed the
    // header cap), when asked, followed by the body. Leaves the buffer empty.
    std::string TakeText(bool withHeaders);
    // The value of the latest response's header name (matched without regard to case), blanks
    // around it removed; empty when it is missing.
    std::string HeaderValue(std::string_view name) const;
    // The header text (as TakeText gives it) and the body apart. Leaves the buffer empty.
    std::string TakeHeaders();
    std::string TakeBody();

private:
    void AddHeaderLine(std::string line);
    std::size_t AddBody(const char* data, std::size_t size);

    std::size_t m_maxBodyBytes;
    std::string m_headers;
    std::string m_body;
    bool m_inBlock = false;
    bool m_informational = false;
    bool m_headersTooLong = false;
    int m_completedBlocks = 0;
};

} // namespace tarvik
