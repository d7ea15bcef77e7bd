// Collects the header block of the latest response (redirects and 1xx responses replace it)
// and the body, keeping both within their caps.
#include "ResponseBuffer.h"

#include "FetchCaps.h"

#include <algorithm>
#include <strings.h>
#include <utility>

namespace tarvik {
namespace {

constexpr std::string_view CrLf = "\r\n";

// "HTTP/1.1 100 Continue", "HTTP/2 103": the status code's first digit is 1.
bool IsInformational(std::string_view statusLine) {
    // Finds the first space and looks at the character after it, so "HTTP/1.1 100 Continue" gives
    // '1' and counts as informational, while a line with no space or nothing after it does not.
    const auto space = statusLine.find(' ');
    return space != std::string_view::npos && space + 1 < statusLine.size() &&
           statusLine[space + 1] == '1';
}

} // namespace

ResponseBuffer::ResponseBuffer(std::size_t maxBodyBytes) : m_maxBodyBytes(maxBodyBytes) {}

// libcurl hands over one header line per call, its CR LF included; returning the full count lets
// the transfer go on.
std::size_t ResponseBuffer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t bytes = size * count;
    static_cast<ResponseBuffer*>(self)->AddHeaderLine(std::string(data, bytes));
    return bytes;
}

std::size_t ResponseBuffer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<ResponseBuffer*>(self)->AddBody(data, size * count);
}

void ResponseBuffer::AddHeaderLine(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    // A new status line starts a new block and drops the headers and body of the response before,
    // so a redirect's or 100 Continue's text never mixes into the final one.
    if (!m_inBlock) {
        // Outside a block only a status line counts; trailers after a chunked body do not.
        if (!line.starts_with("HTTP/")) {
            return;
        }
        m_inBlock = true;
        m_informational = IsInformational(line);
        m_headersTooLong = false;
        m_headers.clear();
        m_body.clear();
    }
    // The blank line ends the block; 1xx blocks are left out of the count, because the real
    // response follows them.
    if (line.empty()) {
        m_inBlock = false;
        if (!m_informational) {
            ++m_completedBlocks;
        }
        return;
    }
    // Once the cap was passed, the rest of this block is ignored, so the header text stays empty
    // rather than partial.
    if (m_headersTooLong) {
        return;
    }
    if (m_headers.size() + line.size() + CrLf.size() > MaxHeaderBytes) {
        m_headersTooLong = true;
        m_headers.clear();
        m_headers.shrink_to_fit();
        return;
    }
    m_headers += line;
    m_headers += CrLf;
}

std::size_t ResponseBuffer::AddBody(const char* data, std::size_t size) {
    // m_body never grows past m_maxBodyBytes, so this never wraps; with a cap of 100, 90 bytes
    // held and 20 offered, 10 are kept and 0 is returned, which libcurl treats as a write error.
    const std::size_t room = m_maxBodyBytes - m_body.size();
    m_body.append(data, std::min(size, room));
    // Returning less than was offered ends the transfer; what fitted stays.
    return size <= room ? size : 0;
}

std::string ResponseBuffer::TakeText(bool withHeaders) {
    // The headers are moved out first and the body appended after them, so the text reads as the
    // response did.
    std::string text = withHeaders ? std::move(m_headers) + m_body : std::move(m_body);
    m_headers.clear();
    m_body.clear();
    return text;
}

} // namespace tarvik

namespace tarvik {

std::string ResponseBuffer::HeaderValue(std::string_view name) const {
    std::size_t start = 0;
    while (start < m_headers.size()) {
        const std::size_t end = m_headers.find(CrLf, start);
        // When no CR LF follows, end is npos and substr clamps the length to the rest of the text.
        const std::string_view line = std::string_view(m_headers).substr(start, end - start);
        // The name must be followed directly by the colon; the first matching line wins, and after
        // a header overflow there is nothing to match.
        if (line.size() > name.size() && line[name.size()] == ':' &&
            strncasecmp(line.data(), name.data(), name.size()) == 0) {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
                value.remove_prefix(1);
            }
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
                value.remove_suffix(1);
            }
            return std::string(value);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + CrLf.size();
    }
    return {};
}

std::string ResponseBuffer::TakeHeaders() {
    return std::exchange(m_headers, {});
}

std::string ResponseBuffer::TakeBody() {
    return std::exchange(m_body, {});
}

} // namespace tarvik
