// The browsers a test starts, found by the temporary folder they were given: every process of a
// browser carries a folder inside it in its environment (TMPDIR) and keeps its profile there.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarvik::test {

class BrowserTrace final {
public:
    // The failure of a test whose browser is not installed.
    static constexpr const char* MissingBrowser =
        "chromium is not installed: run scripts/install-deps.sh (package chromium-headless-shell)";

    // A fresh folder; the caller gives it to the browser's starter as TMPDIR.
    BrowserTrace();
    // Removes the folder.
    ~BrowserTrace();
    BrowserTrace(const BrowserTrace&) = delete;
    BrowserTrace& operator=(const BrowserTrace&) = delete;

    const std::filesystem::path& Dir() const { return m_dir; }
    // Sets TMPDIR of this process to the folder (before any browser starts), until destruction.
    void ApplyToProcess();
    // Processes, not yet ended, whose environment names the folder or one inside it.
    std::vector<int> LiveProcesses() const;
    // Waits (up to timeout) until no such process is left and the folder holds no profile.
    // The browser ends its helpers on its own; on a machine busy with other tests that can take
    // many seconds, hence the long default.
    bool WaitUntilGone(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // What is left, for a failure's message: the live processes and the folder's entries.
    std::string Leftovers() const;

private:
    std::filesystem::path m_dir;
    std::string m_savedTmpDir;
    bool m_hadTmpDir = false;
    bool m_applied = false;
};

} // namespace tarvik::test
