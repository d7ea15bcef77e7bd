// Lines of other threads wait in one queue of ours; a single wake-up of the owning thread
// drains every line that has arrived, releasing each poster on a semaphore of its own. That
// keeps the delivery rules at a fraction of a blocking queued signal's cost.
#include "ProgressChannel.h"

#include "ErrorText.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <semaphore>
#include <stdexcept>
#include <utility>

namespace tarvik {

namespace {
// The detail of a handler's failure that names no reason of its own.
constexpr const char* UnknownErrorText = "unknown error";
} // namespace

struct ProgressChannel::Pending {
    std::span<const std::string> lines;
    std::binary_semaphore handled{0};
};

ProgressChannel::ProgressChannel()
    : m_owner(std::this_thread::get_id()), m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (m_wakeFd < 0) {
        throw std::runtime_error("no eventfd for the progress channel");
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
        Drain();
    });
}

ProgressChannel::~ProgressChannel() {
    m_notifier.reset();
    ::close(m_wakeFd);
}

void ProgressChannel::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void ProgressChannel::SetHandler(Handler handler) {
    m_handler = std::move(handler);
}

std::string ProgressChannel::HandlingFailedText(const std::string& what) {
    return WithDetail("处理任务消息时出错", what);
}

void ProgressChannel::SetErrorHandler(ErrorHandler handler) {
    m_errorHandler = std::move(handler);
}

bool ProgressChannel::OnOwnerThread() const {
    return std::this_thread::get_id() == m_owner;
}

void ProgressChannel::Post(const std::string& line) {
    std::unique_lock<std::mutex> nothingHeld;
    Post({&line, 1}, nothingHeld);
}

ProgressChannel::Receipt::Receipt() : m_pending(std::make_unique<Pending>()) {}

ProgressChannel::Receipt::~Receipt() {
    Wait();
}

void ProgressChannel::Receipt::Wait() {
    if (m_outstanding) {
        m_pending->handled.acquire();
        m_outstanding = false;
    }
}

void ProgressChannel::Enqueue(Pending& pending, std::unique_lock<std::mutex>& held) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(&pending);
        wake = !m_wakePending;
        m_wakePending = true;
    }
    if (held.owns_lock()) {
        held.unlock();
    }
    if (wake) {
        Wake();
    }
}

void ProgressChannel::Post(std::span<const std::string> lines, std::unique_lock<std::mutex>& held) {
    if (OnOwnerThread()) {
        if (held.owns_lock()) {
            held.unlock();
        }
        for (const std::string& line : lines) {
            Handle(line);
        }
        return;
    }
    Pending pending{lines};
    Enqueue(pending, held);
    pending.handled.acquire();
}

void ProgressChannel::PostAhead(Receipt& receipt, std::unique_lock<std::mutex>& held) {
    receipt.Wait();
    if (OnOwnerThread()) {
        Post(receipt.m_lines, held);
        return;
    }
    receipt.m_pending->lines = receipt.m_lines;
    receipt.m_outstanding = true;
    Enqueue(*receipt.m_pending, held);
}

void ProgressChannel::Drain() {
    {
        std::lock_guard lock(m_mutex);
        m_wakePending = false;
    }
    bool handled = false;
    for (;;) {
        Pending* pending = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                break;
            }
            pending = m_queue.front();
            m_queue.pop_front();
        }
        for (const std::string& line : pending->lines) {
            Handle(line);
        }
        pending->handled.release();
        handled = true;
    }
    if (handled && m_afterLines) {
        m_afterLines();
    }
}

void ProgressChannel::Handle(const std::string& line) {
    if (!m_handler) {
        return;
    }
    // An exception must not reach the poster's release nor the operation that posted on this
    // thread (a stop that still has waiting tasks to start).
    try {
        m_handler(line);
    } catch (const std::exception& error) {
        if (m_errorHandler) {
            m_errorHandler(error.what());
        }
    } catch (...) {
        if (m_errorHandler) {
            m_errorHandler(UnknownErrorText);
        }
    }
}

void ProgressChannel::WaitUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds poll) {
    if (done()) {
        return;
    }
    QEventLoop loop;
    const auto test = [&] {
        if (done()) {
            loop.quit();
        }
    };
    // A wait inside the handling of a line hides the outer wait's test until it returns.
    struct Restore {
        std::function<void()>& slot;
        std::function<void()> outer;
        ~Restore() { slot = std::move(outer); }
    } restore{m_afterLines, std::exchange(m_afterLines, test)};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        // Also when this wait runs inside the handling of a line, where the notifier that
        // started that handling may not fire again until it returns.
        Drain();
        test();
    });
    timer.start(poll);
    while (!done()) {
        loop.exec();
    }
}

} // namespace tarvik
