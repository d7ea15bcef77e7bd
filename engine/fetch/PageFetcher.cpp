// The page fetcher on libcurl: one GET per call on a reused handle, the final response's
// header block and body collected, converted and stripped of CR LF pairs.
#include "PageFetcher.h"

#include "CodePage.h"
#include "CookieJar.h"
#include "CurlGlobal.h"
#include "ResponseBuffer.h"
#include "TextSearch.h"

#include <algorithm>
#include <cstring>

namespace tarvik {
namespace {

constexpr char UserAgent[] = "Internet Explorer 6.0";
// Schemes allowed for the address and for every redirect: a link cut from a page must never
// reach a local file or another protocol.
constexpr char WebSchemes[] = "http,https";
// Below one byte per second counts as receiving nothing.
constexpr long StallBytesPerSecond = 1;

bool HasWebScheme(std::string_view url) {
    return FindTextFrom("http://", url, 1) == 1 || FindTextFrom("https://", url, 1) == 1;
}

// libcurl refuses an address with a blank in it, which links cut from pages often hold; the
// request carries it as %20, as browsers send it.
std::string EscapeBlanks(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (const char c : url) {
        if (c == ' ') {
            out += "%20";
        } else {
            out += c;
        }
    }
    return out;
}

// Removes every CR LF pair in one left-to-right pass, in place; a lone CR or LF stays, and a
// pair that the removal brings together ("\r\r\n\n") is not looked at again.
void RemoveCrLfPairsIn(std::string& text) {
    char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t kept = 0;
    std::size_t read = 0;
    while (read < size) {
        const void* cr = std::memchr(data + read, '\r', size - read);
        const std::size_t at =
            cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : size;
        const bool pair = at + 1 < size && data[at + 1] == '\n';
        // Everything before a pair, or up to and with a lone CR, stays.
        const std::size_t end = pair ? at : std::min(at + 1, size);
        std::memmove(data + kept, data + read, end - read);
        kept += end - read;
        read = pair ? at + 2 : end;
    }
    text.resize(kept);
}

PageFetcher& ThreadFetcher() {
    thread_local PageFetcher fetcher;
    return fetcher;
}

} // namespace

PageFetcher::PageFetcher(const FetchCaps& caps)
    : m_handle((InitCurl(), curl_easy_init())), m_maxBodyBytes(caps.maxBodyBytes) {
    curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_handle, CURLOPT_SHARE, SharedDns());
    curl_easy_setopt(m_handle, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, WebSchemes);
    curl_easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS_STR, WebSchemes);
    curl_easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_handle, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(m_handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(m_handle, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(m_handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT, caps.connectTimeoutSeconds);
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, StallBytesPerSecond);
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_TIME, caps.stallSeconds);
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &ResponseBuffer::OnHeader);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &ResponseBuffer::OnBody);
}

PageFetcher::~PageFetcher() {
    curl_easy_cleanup(m_handle);
}

std::string PageFetcher::Fetch(std::string_view url, int charset, bool withHeaders) {
    if (FindTextFrom(MakerDomain, url, 0) > 0 || !HasWebScheme(url)) {
        return {};
    }
    ResponseBuffer response(m_maxBodyBytes);
    curl_easy_setopt(m_handle, CURLOPT_URL, EscapeBlanks(url).c_str());
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &response);
    CookieJar& jar = CookieJar::Process();
    const CookieJar::Cookies fed = jar.FeedTo(m_handle);
    const CURLcode result = curl_easy_perform(m_handle);
    jar.MergeFrom(m_handle, fed);

    // The response counts as opened once the header block of the last one arrived in full; a
    // failure after that only ends the body.
    long redirects = 0;
    curl_easy_getinfo(m_handle, CURLINFO_REDIRECT_COUNT, &redirects);
    if (result == CURLE_TOO_MANY_REDIRECTS || response.CompletedBlocks() != redirects + 1) {
        return {};
    }
    return PageText(response.TakeText(withHeaders), charset);
}

int PageFetcher::CountMarkedBlocks(std::string_view url, std::string_view begin,
                                   std::string_view end) {
    const std::string page = Fetch(url, 0, false);
    int count = 0;
    int pos = 0;
    while (true) {
        const int found = FindTextFrom(begin, page, pos);
        if (found == 0) {
            return count;
        }
        const int stop = FindTextFrom(end, page, found + static_cast<int>(begin.size()));
        if (stop == 0) {
            return count;
        }
        ++count;
        pos = stop;
    }
}

long PageFetcher::LastNewConnections() const {
    long connections = 0;
    curl_easy_getinfo(m_handle, CURLINFO_NUM_CONNECTS, &connections);
    return connections;
}

std::string PageText(std::string received, int charset) {
    if (charset == Utf8Charset) {
        received = Utf8ToGbkStrict(received);
    }
    RemoveCrLfPairsIn(received);
    return received;
}

std::string FetchPage(std::string_view url, int charset, bool withHeaders) {
    return ThreadFetcher().Fetch(url, charset, withHeaders);
}

int CountMarkedBlocks(std::string_view url, std::string_view begin, std::string_view end) {
    return ThreadFetcher().CountMarkedBlocks(url, begin, end);
}

} // namespace tarvik
