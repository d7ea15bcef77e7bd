// The hold gate of one worker.
#include "HoldGate.h"

namespace tarvik {

// Ignored once Quit has run, so a worker told to end is never stopped at a later hold point.
void HoldGate::Hold() {
    std::lock_guard lock(m_mutex);
    if (!m_quit) {
        m_open = false;
    }
}

void HoldGate::Release() {
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_changed.notify_all();
}

void HoldGate::Quit() {
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_quit = true;
    }
    m_changed.notify_all();
}

bool HoldGate::QuitRequested() const {
    std::lock_guard lock(m_mutex);
    return m_quit;
}

// An open gate passes at once; the wait's predicate also covers spurious wakeups.
bool HoldGate::Pass(const std::function<void()>& beforeWaiting) {
    std::unique_lock lock(m_mutex);
    if (!m_open && beforeWaiting) {
        // beforeWaiting runs without the lock, so it may call Hold or Release. m_parked is set
        // only after it returns, so Quiet stays false while it runs.
        lock.unlock();
        beforeWaiting();
        lock.lock();
    }
    m_parked = true;
    m_changed.wait(lock, [this] { return m_open; });
    m_parked = false;
    return !m_quit;
}

void HoldGate::MarkEnded() {
    std::lock_guard lock(m_mutex);
    m_ended = true;
}

bool HoldGate::Ended() const {
    std::lock_guard lock(m_mutex);
    return m_ended;
}

// Parked behind an open gate does not count: a Release has already woken the worker, which is
// about to run.
bool HoldGate::Quiet() const {
    std::lock_guard lock(m_mutex);
    return m_ended || (m_parked && !m_open);
}

} // namespace tarvik
