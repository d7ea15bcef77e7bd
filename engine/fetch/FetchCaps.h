// The limits every page fetch runs under, so that a site can neither hang a worker nor fill memory.
#pragma once

#include <cstddef>

namespace tarvik {

// Redirects followed by one fetch.
inline constexpr long MaxRedirects = 10;
// Seconds allowed for setting up the connection.
inline constexpr long ConnectTimeoutSeconds = 30;
// A transfer that receives nothing for this many seconds ends with what it has read.
inline constexpr long StallSeconds = 60;
// Body bytes kept from one page; the transfer ends there with what it has read.
inline constexpr std::size_t MaxBodyBytes = 64u << 20;
// The header block of one response, as the header query's buffer holds it. A longer block
// leaves the header text out of the result; the body still comes.
inline constexpr std::size_t MaxHeaderBytes = 32768;

// The limits of one fetcher. Programs keep the defaults; tests lower them so that a stalled
// server costs seconds instead of minutes.
struct FetchCaps {
    long connectTimeoutSeconds = ConnectTimeoutSeconds;
    long stallSeconds = StallSeconds;
    std::size_t maxBodyBytes = MaxBodyBytes;
};

} // namespace tarvik
