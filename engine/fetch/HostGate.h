// The process-wide politeness gate: requests to one host (name and port) keep a least delay
// between their starts and a most number in flight, across every worker of every task.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarvik {

class HostGate final {
public:
    // One request's place at a host; leaving it (destruction) frees the place.
    class Pass final {
    public:
        Pass() = default;
        Pass(HostGate* gate, std::string host);
        ~Pass();
        Pass(Pass&& other) noexcept;
        Pass& operator=(Pass&& other) noexcept;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        HostGate* m_gate = nullptr;
        std::string m_host;
    };

    static HostGate& Process();

    // Waits until a request to host may start: delayMs after the last start there and fewer
    // than maxConnections in flight (0 for either: no such bound). Without bounds it returns at
    // once and touches no shared state. Nothing when cancelled says so while waiting.
    std::optional<Pass> Enter(const std::string& host, int delayMs, int maxConnections,
                              const std::function<bool()>& cancelled);

    // "host:port" of a web address (the scheme's port when none is given), host in lower
    // case; empty when the address cannot be read.
    static std::string HostKey(const std::string& url);

private:
    using Clock = std::chrono::steady_clock;
    struct Host {
        int inFlight = 0;
        Clock::time_point nextStart{};
    };

    void Leave(const std::string& host);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unordered_map<std::string, Host> m_hosts;
};

} // namespace tarvik
