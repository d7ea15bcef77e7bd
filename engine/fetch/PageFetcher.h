// The page fetcher: one GET of a URL, returned as text in the engine's code page, optionally
// preceded by the raw response headers.
#pragma once

#include "FetchCaps.h"
#include "FetchSettings.h"

#include <curl/curl.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tarvik {

// The maker's own domain. A URL that contains it anywhere, in any letter case, is never fetched.
// It sits under example.com, which stays reserved and never names a real site.
inline constexpr std::string_view MakerDomain = "tarvik.example.com";

// Whether url may be loaded at all: http or https, and not the maker's domain.
bool IsFetchable(std::string_view url);

// The charset flag of a task whose pages are UTF-8, and of one whose pages say or show their
// charset themselves (PageCharset).
inline constexpr int Utf8Charset = 1;
inline constexpr int AutoCharset = 2;

// A fetch under a task's settings: the page text and, when the page still failed after its
// tries, why. A failed page's text is what a plain fetch gives (an error page's body, what
// was read of a cut reply, or nothing).
struct FetchOutcome {
    std::string text;
    bool failed = false;
    // The caller's cancellation ended the fetch while it waited for a host or a retry.
    bool cancelled = false;
    int tries = 0;
    std::string reason; // Chinese, when failed
    // The header block of the last response as received (status line and header lines, each
    // ended by CR LF), once a response opened; empty from the browser.
    std::string headers;
    // The charset the page was read in: "UTF-8" under charset 1, the detected one under
    // AutoCharset, the engine's "GB18030" otherwise. Links on the page send their queries in it.
    std::string charset;
};

// The charset a page is read in under a task's charset flag, before any detection.
std::string_view ReadCharset(int charset);
// The query encoding of a task's own addresses: UTF-8 unless the task is ANSI (charset 0).
std::string_view OwnQueryCharset(int charset);

// One HTTP handle, reused from call to call so that keep-alive connections are reused. A
// fetcher belongs to one thread at a time; cookies and the DNS cache are shared by all.
class PageFetcher final {
public:
    explicit PageFetcher(const FetchCaps& caps = FetchCaps());
    ~PageFetcher();
    PageFetcher(const PageFetcher&) = delete;
    PageFetcher& operator=(const PageFetcher&) = delete;

    // The page at url. Charset 1: the collected bytes (headers too) are UTF-8 and come back in
    // the engine's code page (GB18030), or empty when malformed; AutoCharset (2): the page's
    // charset is found (byte order mark, header, meta, detector) and the text comes back in the
    // engine's code page; any other charset: the bytes as received. Every CR LF pair is removed. A
    // refused or failed fetch gives an empty text; a read that fails after the response was opened
    // keeps what was read.
    std::string Fetch(std::string_view url, int charset, bool withHeaders);

    // The same under settings: every try passes the process's host gate, a transient failure
    // (RetryPolicy) is tried again after a pause, and the proxy, user agent and extra headers
    // go with every request. cancelled is looked at while waiting; it may be empty. The
    // address goes out as a browser sends it (RequestUrl), its query in queryCharset: the
    // charset of the page the link was found on, or empty for a task's own address
    // (OwnQueryCharset).
    FetchOutcome Get(std::string_view url, int charset, bool withHeaders,
                     const FetchSettings& settings, const std::function<bool()>& cancelled = {},
                     std::string_view queryCharset = {});

    // How often begin, and after it end, occur in the raw page: the records to expect there.
    int CountMarkedBlocks(std::string_view url, std::string_view begin, std::string_view end,
                          const FetchSettings& settings = FetchSettings(),
                          const std::function<bool()>& cancelled = {});

    // Connections this fetcher's handle opened in its last transfer.
    long LastNewConnections() const;

private:
    struct Attempt;

    // Puts the proxy, user agent and header lines on the handle when they changed.
    void Apply(const FetchSettings& settings);
    Attempt Perform(const std::string& url, const std::function<bool()>* cancelled);

    CURL* m_handle;
    std::size_t m_maxBodyBytes;
    FetchSettings m_applied;
    curl_slist* m_headerList = nullptr;
};

// Received bytes as the engine reads a page: under charset 1 UTF-8 turned into the engine's code
// page (empty when malformed), under charset 2 the detected charset (contentType is the
// Content-Type header's value, possibly empty) turned into it, then every CR LF pair removed.
std::string PageText(std::string received, int charset, std::string_view contentType = {});

// How often begin, and after it end, occur in page, each begin searched from where the last end
// begins: the walk the extraction makes with one rule, so the records a first rule cuts there.
int CountBlocks(std::string_view page, std::string_view begin, std::string_view end);

// The same through a fetcher of the calling thread's own; under settings.render the page is
// rendered by the thread's own PageRenderer instead (charset and withHeaders do not apply: the
// browser reads the charset itself, and the document has no header block).
std::string FetchPage(std::string_view url, int charset, bool withHeaders);
FetchOutcome FetchPage(std::string_view url, int charset, bool withHeaders,
                       const FetchSettings& settings, const std::function<bool()>& cancelled,
                       std::string_view queryCharset = {});
int CountMarkedBlocks(std::string_view url, std::string_view begin, std::string_view end,
                      const FetchSettings& settings = FetchSettings(),
                      const std::function<bool()>& cancelled = {});

} // namespace tarvik
