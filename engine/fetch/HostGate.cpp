// The politeness gate: one table of hosts under one lock; waiters wake when a place frees or
// their host's delay runs out, and look at their cancellation at least every tenth of a second.
#include "HostGate.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

namespace tarvik {
namespace {

// A waiter looks at its cancellation this often.
constexpr auto CancelCheckInterval = std::chrono::milliseconds(100);

// Lets the unique_ptr in HostKey free the parsed address on every return path, the failed ones
// included.
struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// Returns null when libcurl cannot give the part, for example an address with no host; the text it
// returns is owned and freed with curl_free.
CurlText UrlPart(CURLU* handle, CURLUPart part, unsigned int flags) {
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK) {
        return nullptr;
    }
    return CurlText(text);
}

} // namespace

HostGate::Pass::Pass(HostGate* gate, std::string host) : m_gate(gate), m_host(std::move(host)) {}

// A default Pass, as Enter gives when there are no bounds, has no gate, so ending it touches no
// shared state.
HostGate::Pass::~Pass() {
    if (m_gate != nullptr) {
        m_gate->Leave(m_host);
    }
}

// The source's gate becomes null, so only one of the two passes leaves the host.
HostGate::Pass::Pass(Pass&& other) noexcept
    : m_gate(std::exchange(other.m_gate, nullptr)), m_host(std::move(other.m_host)) {}

HostGate::Pass& HostGate::Pass::operator=(Pass&& other) noexcept {
    if (this != &other) {
        // The place this pass already holds is given back before it takes over the other's place,
        // or that host's count would never fall.
        if (m_gate != nullptr) {
            m_gate->Leave(m_host);
        }
        m_gate = std::exchange(other.m_gate, nullptr);
        m_host = std::move(other.m_host);
    }
    return *this;
}

HostGate& HostGate::Process() {
    // One gate for the whole process, built on first use; the language makes that first build
    // thread-safe.
    static HostGate gate;
    return gate;
}

std::optional<HostGate::Pass> HostGate::Enter(const std::string& host, int delayMs,
                                              int maxConnections,
                                              const std::function<bool()>& cancelled) {
    // An empty host, which HostKey gives for an unreadable address, passes with no bound.
    if ((delayMs <= 0 && maxConnections <= 0) || host.empty()) {
        return Pass();
    }
    const auto delay = std::chrono::milliseconds(std::max(delayMs, 0));
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Looked up again on each turn, because Leave may erase the entry while this thread waits.
        // A new entry has no requests in flight and a start time in the past, so its first request
        // passes at once.
        Host& state = m_hosts[host];
        const Clock::time_point now = Clock::now();
        const bool placeFree = maxConnections <= 0 || state.inFlight < maxConnections;
        if (placeFree && now >= state.nextStart) {
            ++state.inFlight;
            // The delay counts from the start of a request: with 200 ms, a start at t=0 lets the
            // next one start at t=200 ms at the earliest, however long the first one runs.
            state.nextStart = now + delay;
            return Pass(this, host);
        }
        if (cancelled && cancelled()) {
            return std::nullopt;
        }
        // With no free place, the thread waits for Leave's notification or 100 ms; with a free
        // place, only the delay blocks it, so it wakes at nextStart if that comes sooner.
        Clock::time_point until = now + CancelCheckInterval;
        if (placeFree) {
            until = std::min(until, state.nextStart);
        }
        m_changed.wait_until(lock, until);
    }
}

void HostGate::Leave(const std::string& host) {
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_hosts.find(host);
        if (found == m_hosts.end()) {
            return;
        }
        --found->second.inFlight;
        // A host nobody waits for or reaches any more is forgotten, so the table stays small.
        if (found->second.inFlight == 0 && found->second.nextStart <= Clock::now()) {
            // An entry whose delay has not yet run out is kept: erasing it would let the next
            // request start at once.
            m_hosts.erase(found);
        }
    }
    // Every waiter is woken, since the waiters may be waiting for different hosts and each one
    // checks its own host again.
    m_changed.notify_all();
}

std::string HostGate::HostKey(const std::string& url) {
    const std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    // Any scheme is accepted here, and characters such as spaces are encoded instead of failing
    // the parse; an empty key makes Enter apply no bound.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(),
                                CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) != CURLUE_OK) {
        return {};
    }
    const CurlText host = UrlPart(handle.get(), CURLUPART_HOST, 0);
    const CurlText port = UrlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!host || !port) {
        return {};
    }
    std::string key = host.get();
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key + ":" + port.get();
}

} // namespace tarvik
