// Lines of other threads wait in one queue of ours; a single queued call wakes the owning
// thread, which then drains every line that has arrived, releasing each poster on a semaphore
// of its own. That keeps the delivery rules at a fraction of a blocking queued signal's cost.
#include "ProgressChannel.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <semaphore>

namespace tarvik {

namespace {
// How often a nested wait looks at its condition again.
constexpr int WaitPollMs = 2;
} // namespace

struct ProgressChannel::Pending {
    const std::string& line;
    std::binary_semaphore handled{0};
};

ProgressChannel::ProgressChannel()
    : m_owner(std::this_thread::get_id()), m_receiver(std::make_unique<QObject>()) {}

ProgressChannel::~ProgressChannel() = default;

void ProgressChannel::SetHandler(Handler handler) {
    m_handler = std::move(handler);
}

bool ProgressChannel::OnOwnerThread() const {
    return std::this_thread::get_id() == m_owner;
}

void ProgressChannel::Post(const std::string& line) {
    if (OnOwnerThread()) {
        Handle(line);
        return;
    }
    Pending pending{line};
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(&pending);
        wake = !m_wakePending;
        m_wakePending = true;
    }
    if (wake) {
        QMetaObject::invokeMethod(
            m_receiver.get(), [this] { Drain(); }, Qt::QueuedConnection);
    }
    pending.handled.acquire();
}

void ProgressChannel::Drain() {
    {
        std::lock_guard lock(m_mutex);
        m_wakePending = false;
    }
    for (;;) {
        Pending* pending = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                return;
            }
            pending = m_queue.front();
            m_queue.pop_front();
        }
        Handle(pending->line);
        pending->handled.release();
    }
}

void ProgressChannel::Handle(const std::string& line) {
    if (m_handler) {
        m_handler(line);
    }
}

void ProgressChannel::WaitUntil(const std::function<bool()>& done) {
    if (done()) {
        return;
    }
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    timer.start(WaitPollMs);
    while (!done()) {
        loop.exec();
    }
}

} // namespace tarvik
