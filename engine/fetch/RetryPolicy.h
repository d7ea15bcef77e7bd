// Which failures of a fetch are worth another try and how long to wait before it: doubling
// pauses with jitter, or what the server's Retry-After asks for, each within a cap.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string_view>

namespace tarvik {

class RetryPolicy final {
public:
    // The longest pause between tries that the doubling reaches, and the longest that a
    // server's Retry-After is granted.
    static constexpr std::chrono::seconds MaxBackoff{60};
    static constexpr std::chrono::seconds MaxRetryAfter{300};
    // Each doubled pause varies by up to this share either way.
    static constexpr double Jitter = 0.2;

    // 408, 429, 500, 502, 503 and 504: the server may answer later.
    static bool IsTransientStatus(long status);
    // Refused, reset or timed-out connections and empty or truncated replies.
    static bool IsTransientError(CURLcode code);
    // The same failures as the browser names them ("net::ERR_CONNECTION_REFUSED").
    static bool IsTransientBrowserError(std::string_view errorText);

    // The pause after the given failed try (1 for the first): 1 s, 2 s, 4 s … up to
    // MaxBackoff, varied by ±Jitter.
    static std::chrono::milliseconds Backoff(int failedTry);
    // A Retry-After value (seconds or an HTTP date, read against now) as a pause of at most
    // MaxRetryAfter; nothing when it cannot be read.
    static std::optional<std::chrono::milliseconds> RetryAfter(std::string_view value,
                                                               std::time_t now);

    // Sleeps for the pause, looking at cancelled every tenth of a second; false when
    // cancelled said so.
    static bool Pause(std::chrono::milliseconds pause, const std::function<bool()>& cancelled);
};

} // namespace tarvik
