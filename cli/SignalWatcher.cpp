// The self-pipe behind SIGINT and SIGTERM.
#include "SignalWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tarvik {

namespace {
// Global because the signal handler cannot reach an object. A second watcher built while one lives
// would overwrite these descriptors.
int g_pipe[2] = {-1, -1};

// Only writes one byte. The pipe is non-blocking, so a full pipe drops the byte instead of
// stalling, and the bytes already waiting still wake the notifier.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}
} // namespace

SignalWatcher::SignalWatcher() {
    // If the pipe cannot be made, no handler is installed: signals keep their default action and
    // Caught stays false.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        char buffer[16];
        // Drains every waiting byte so the notifier does not fire again for signals already seen.
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        m_caught = true;
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Default actions come back before the pipe closes, so no later signal writes to a closed
// descriptor.
SignalWatcher::~SignalWatcher() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace tarvik
