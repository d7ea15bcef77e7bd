// The process's browser and when it is started again.
#include "BrowserPool.h"

#include <unistd.h>

namespace tarvik {

// A function-local static is built on the first call without a race. Its destructor runs at
// process exit and shuts the browser down.
BrowserPool& BrowserPool::Process() {
    static BrowserPool pool;
    return pool;
}

BrowserPool::~BrowserPool() {
    Shutdown();
}

bool BrowserPool::Installed() {
    // Only tests that the program exists and is executable by this process, not that it starts.
    return access(std::string(ChromiumPath).c_str(), X_OK) == 0;
}

std::shared_ptr<BrowserProcess> BrowserPool::Acquire(const std::string& proxy) {
    std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    // Memory is measured at most once per memoryCheckMs and only here. A browser over the cap is
    // killed; it is replaced once it no longer reads as alive.
    if (m_browser && m_browser->Alive() && now >= m_nextMemoryCheck) {
        m_nextMemoryCheck = now + std::chrono::milliseconds(m_caps.memoryCheckMs);
        if (m_browser->MemoryBytes() > m_caps.maxMemoryBytes) {
            m_browser->Kill();
        }
    }
    // A different proxy also forces a restart, since the proxy is fixed on the browser's command
    // line. Kill runs before reset so the old processes end even while tabs still hold the
    // pointer.
    if (!m_browser || !m_browser->Alive() || m_browser->Proxy() != proxy) {
        if (m_browser) {
            m_browser->Kill();
        }
        m_browser.reset();
        if (!Installed()) {
            throw BrowserFailure(BrowserFailure::Kind::Gone,
                                 "未安装浏览器（" + std::string(ChromiumPath) +
                                     "，Debian 软件包 chromium-headless-shell）");
        }
        ++m_launches;
        // The browser is started under the lock, so concurrent callers wait for this start instead
        // of starting a second browser.
        m_browser = std::make_shared<BrowserProcess>(proxy, BrowserStartMs);
        m_nextMemoryCheck =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_caps.memoryCheckMs);
    }
    return m_browser;
}

void BrowserPool::Replace(const std::shared_ptr<BrowserProcess>& browser) {
    if (!browser) {
        return; // it never started
    }
    std::lock_guard lock(m_mutex);
    browser->Kill();
    // The slot is cleared only when it still holds this browser, so a caller reporting an already
    // replaced browser never drops the new one.
    if (m_browser == browser) {
        m_browser.reset();
    }
}

void BrowserPool::Shutdown() {
    std::shared_ptr<BrowserProcess> browser;
    {
        std::lock_guard lock(m_mutex);
        // The browser is taken out under the lock and ended outside it, so End's wait for the
        // reaping does not block other pool calls.
        browser = std::move(m_browser);
    }
    if (browser) {
        browser->End();
    }
}

RenderCaps BrowserPool::Caps() const {
    std::lock_guard lock(m_mutex);
    return m_caps;
}

void BrowserPool::SetCaps(const RenderCaps& caps) {
    std::lock_guard lock(m_mutex);
    m_caps = caps;
}

pid_t BrowserPool::BrowserPid() const {
    std::lock_guard lock(m_mutex);
    return m_browser ? m_browser->Pid() : 0;
}

int BrowserPool::Launches() const {
    std::lock_guard lock(m_mutex);
    return m_launches;
}

} // namespace tarvik
