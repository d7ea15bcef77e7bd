// The page fetcher: one GET of a URL, returned as text in the engine's code page, optionally
// preceded by the raw response headers.
#pragma once

#include "FetchCaps.h"

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik {

// The maker's own domain. A URL that contains it anywhere, in any letter case, is never fetched.
// It sits under example.com, which stays reserved and never names a real site.
inline constexpr std::string_view MakerDomain = "tarvik.example.com";

// The charset flag of a task whose pages are UTF-8.
inline constexpr int Utf8Charset = 1;

// One HTTP handle, reused from call to call so that keep-alive connections are reused. A
// fetcher belongs to one thread at a time; cookies and the DNS cache are shared by all.
class PageFetcher final {
public:
    explicit PageFetcher(const FetchCaps& caps = FetchCaps());
    ~PageFetcher();
    PageFetcher(const PageFetcher&) = delete;
    PageFetcher& operator=(const PageFetcher&) = delete;

    // The page at url. Charset 1: the collected bytes (headers too) are UTF-8 and come back in
    // GBK, or empty when malformed; any other charset: the bytes as received. Every CR LF pair
    // is removed. A refused or failed fetch gives an empty text; a read that fails after the
    // response was opened keeps what was read.
    std::string Fetch(std::string_view url, int charset, bool withHeaders);

    // How often begin, and after it end, occur in the raw page: the records to expect there.
    int CountMarkedBlocks(std::string_view url, std::string_view begin, std::string_view end);

    // Connections this fetcher's handle opened in its last transfer.
    long LastNewConnections() const;

private:
    CURL* m_handle;
    std::size_t m_maxBodyBytes;
};

// Received bytes as the engine reads a page: under charset 1 UTF-8 turned into GBK (empty when
// malformed), then every CR LF pair removed.
std::string PageText(std::string received, int charset);

// The same through a fetcher of the calling thread's own.
std::string FetchPage(std::string_view url, int charset, bool withHeaders);
int CountMarkedBlocks(std::string_view url, std::string_view begin, std::string_view end);

} // namespace tarvik
