// Finding the processes of a test's browsers through /proc.
#include "BrowserTrace.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace tarvik::test {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
    // A file that cannot be opened, such as the environ of a process that has just exited, reads
    // as the empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The state letter of /proc/<pid>/stat, after the name in brackets.
char StateOf(const std::filesystem::path& process) {
    const std::string stat = ReadAll(process / "stat");
    // The name may itself hold ')', so the last one is taken; the state follows after one space,
    // as in "123 (a)b) S 1" giving 'S'. A file too short for that gives 'X', read as gone.
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 'X' : stat[close + 2];
}

} // namespace

BrowserTrace::BrowserTrace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-trace-XXXXXX");
    if (mkdtemp(pattern.data()) != nullptr) {
        m_dir = pattern;
    }
}

BrowserTrace::~BrowserTrace() {
    // TMPDIR is put back, or removed, only when ApplyToProcess replaced it.
    if (m_applied) {
        if (m_hadTmpDir) {
            setenv("TMPDIR", m_savedTmpDir.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

void BrowserTrace::ApplyToProcess() {
    // The old value is kept so the destructor can restore it.
    if (const char* current = std::getenv("TMPDIR")) {
        m_savedTmpDir = current;
        m_hadTmpDir = true;
    }
    setenv("TMPDIR", m_dir.c_str(), 1);
    m_applied = true;
}

std::vector<int> BrowserTrace::LiveProcesses() const {
    // The browser's own processes have their profile folder, made inside ours, as TMPDIR.
    const std::string entry = "TMPDIR=" + m_dir.string() + "/";
    const std::string self = std::to_string(getpid());
    std::vector<int> found;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        // Only numeric entries are processes; this process is skipped because after ApplyToProcess
        // its own TMPDIR equals the trace directory.
        if (name.find_first_not_of("0123456789") != std::string::npos || name == self) {
            continue;
        }
        const std::string environment = ReadAll(process.path() / "environ");
        for (std::size_t at = 0; at < environment.size();) {
            const std::size_t end = environment.find('\0', at);
            const std::size_t stop = end == std::string::npos ? environment.size() : end;
            // Entries are NUL-separated; the first test matches a TMPDIR inside the directory, the
            // second a TMPDIR equal to it exactly.
            if (environment.compare(at, std::min(stop - at, entry.size()), entry) == 0 ||
                environment.compare(at, stop - at, entry, 0, entry.size() - 1) == 0) {
                const char state = StateOf(process.path());
                // Zombies and dead processes no longer run, so they do not count.
                if (state != 'Z' && state != 'X') {
                    found.push_back(std::stoi(name));
                }
                break;
            }
            at = stop + 1;
        }
    }
    return found;
}

bool BrowserTrace::WaitUntilGone(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::error_code error;
        // On error the iterator equals the end iterator, so a missing directory counts as empty;
        // both conditions are checked once before the deadline is.
        const bool empty = std::filesystem::directory_iterator(m_dir, error) ==
                           std::filesystem::directory_iterator();
        if (LiveProcesses().empty() && empty) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Polls every 50 ms until both hold or the time is up.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string BrowserTrace::Leftovers() const {
    // Gives, for example, "processes: 412; in the folder: x" for a failure message.
    std::string left = "processes:";
    for (const int pid : LiveProcesses()) {
        left += " " + std::to_string(pid);
    }
    left += "; in the folder:";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir, error)) {
        left += " " + entry.path().filename().string();
    }
    return left;
}

} // namespace tarvik::test
