// Turns SIGINT and SIGTERM into a flag the event loop sees, through a pipe the signal handler
// writes to (the only thing a handler may safely do).
#pragma once

#include <atomic>
#include <memory>

class QSocketNotifier;

namespace tarvik {

class SignalWatcher final {
public:
    SignalWatcher();
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    bool Caught() const { return m_caught; }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_caught = false;
};

} // namespace tarvik
