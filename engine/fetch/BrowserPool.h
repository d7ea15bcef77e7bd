// The process's one headless browser: started on first need, started again after it crashed,
// hung or outgrew its memory cap, and ended with the process.
#pragma once

#include "BrowserProcess.h"
#include "RenderCaps.h"

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace tarvik {

class BrowserPool final {
public:
    static BrowserPool& Process();

    BrowserPool() = default;
    ~BrowserPool();
    BrowserPool(const BrowserPool&) = delete;
    BrowserPool& operator=(const BrowserPool&) = delete;

    // Whether the browser program is installed.
    static bool Installed();

    // The running browser behind proxy. One is started when none runs, when the running one
    // ended, uses another proxy or has passed the memory cap (measured at most every
    // the caps' memoryCheckMs). Throws BrowserFailure when it cannot start.
    std::shared_ptr<BrowserProcess> Acquire(const std::string& proxy);
    // Ends browser (crashed or hung) when it is still the running one: the next Acquire starts
    // another. Tabs on it see it gone.
    void Replace(const std::shared_ptr<BrowserProcess>& browser);
    // Ends the running browser now (its processes and profile are gone on return).
    void Shutdown();

    RenderCaps Caps() const;
    void SetCaps(const RenderCaps& caps);
    // The running browser's first process, or 0.
    pid_t BrowserPid() const;
    // Browsers started so far.
    int Launches() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<BrowserProcess> m_browser;
    RenderCaps m_caps;
    int m_launches = 0;
    std::chrono::steady_clock::time_point m_nextMemoryCheck{};
};

} // namespace tarvik
