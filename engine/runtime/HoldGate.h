// The gate at which a worker is held: closed at creation, opened by a release, closed again by
// a pause. Holding never suspends a thread; the worker waits at the gate only at its hold
// points, where it holds no lock and has no half-written record.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace tarvik {

class HoldGate final {
public:
    // Closes the gate; the worker stops at its next hold point.
    void Hold();
    // Opens it; one release frees a worker however often it was held.
    void Release();
    // Opens it for good and tells the worker to end without a word.
    void Quit();
    bool QuitRequested() const;

    // Called by the worker at a hold point: waits while the gate is closed. False when the
    // worker is to end. A closed gate first runs beforeWaiting, before the worker counts as
    // quiet, so whatever waits for the worker also waits for it.
    bool Pass(const std::function<void()>& beforeWaiting = {});
    // The worker touches nothing of its task any more.
    void MarkEnded();
    bool Ended() const;

    // Waiting at the gate, or ended: the task may close its database.
    bool Quiet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_quit = false;
    bool m_parked = false;
    bool m_ended = false;
};

} // namespace tarvik
