// Retry decisions of the fetcher.
#include "RetryPolicy.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <string>
#include <thread>

namespace tarvik {
namespace {

// Pause sleeps in slices of this length, so cancellation is noticed within about 100 ms.
constexpr auto PauseSlice = std::chrono::milliseconds(100);
constexpr int MaxDoublings = 16; // far beyond MaxBackoff, so the shift never overflows

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

bool RetryPolicy::IsTransientStatus(long status) {
    switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
        return true;
    default:
        return false;
    }
}

// Failures of the connection or the transfer are retried; errors such as a bad URL or a refused
// certificate are final.
bool RetryPolicy::IsTransientError(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return true;
    default:
        return false;
    }
}

// The whole error text must equal an entry; a longer or different text counts as final.
bool RetryPolicy::IsTransientBrowserError(std::string_view errorText) {
    constexpr std::string_view Transient[] = {
        "net::ERR_CONNECTION_REFUSED",   "net::ERR_CONNECTION_RESET",
        "net::ERR_CONNECTION_CLOSED",    "net::ERR_CONNECTION_ABORTED",
        "net::ERR_CONNECTION_TIMED_OUT", "net::ERR_TIMED_OUT",
        "net::ERR_EMPTY_RESPONSE",       "net::ERR_NETWORK_CHANGED",
    };
    return std::find(std::begin(Transient), std::end(Transient), errorText) != std::end(Transient);
}

// Try 1 waits about 1 s, try 2 about 2 s, try 3 about 4 s, up to MaxBackoff, each scaled by a
// random factor between 1 - Jitter and 1 + Jitter; a try below 1 counts as the first.
std::chrono::milliseconds RetryPolicy::Backoff(int failedTry) {
    // One generator per thread, so callers on different threads share no state.
    thread_local std::mt19937 random(std::random_device{}());
    const int doublings = std::clamp(failedTry - 1, 0, MaxDoublings);
    const auto plain = std::min<std::chrono::milliseconds>(
        std::chrono::seconds(1) * (1LL << doublings), MaxBackoff);
    std::uniform_real_distribution<double> spread(1.0 - Jitter, 1.0 + Jitter);
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(static_cast<double>(plain.count()) * spread(random)));
}

std::optional<std::chrono::milliseconds> RetryPolicy::RetryAfter(std::string_view value,
                                                                 std::time_t now) {
    value = Trim(value);
    if (value.empty()) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    // Either delay-seconds ("120") or an HTTP date; text such as "12abc" is not parsed in full and
    // falls through to the date parser.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error == std::errc() && end == value.data() + value.size()) {
        if (seconds < 0) {
            return std::nullopt;
        }
    } else {
        const std::time_t when = curl_getdate(std::string(value).c_str(), nullptr);
        // curl_getdate returns -1 for text it cannot read.
        if (when < 0) {
            return std::nullopt;
        }
        // A date already past means no wait at all.
        seconds = std::max<std::int64_t>(when - now, 0);
    }
    return std::chrono::milliseconds(
        std::chrono::seconds(std::min<std::int64_t>(seconds, MaxRetryAfter.count())));
}

// Cancellation is checked before each slice, the first one included, so an already cancelled
// caller gets false at once.
bool RetryPolicy::Pause(std::chrono::milliseconds pause, const std::function<bool()>& cancelled) {
    const auto until = std::chrono::steady_clock::now() + pause;
    for (;;) {
        if (cancelled && cancelled()) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            return true;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, PauseSlice));
    }
}

} // namespace tarvik
