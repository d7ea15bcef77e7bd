// Runs the real tarvik-cli binary against a temporary installation and collects its output.
// A plain fork and exec, with the output in files, so that the test process also runs under
// ThreadSanitizer.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::test {

struct CliResult {
    int exitCode = -1; // -1 when ended by a signal
    std::string out;
    std::string err;
};

class CliProcess final {
public:
    // Runs to its end: tarvik-cli --app-dir appDir args...
    static CliResult Run(const std::string& appDir, const std::vector<std::string>& args);

    // Starts it and returns at once, for tests that signal or kill it.
    CliProcess(const std::string& appDir, const std::vector<std::string>& args);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    void Signal(int signal);
    bool Running();
    CliResult Wait();

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
    std::filesystem::path m_out;
    std::filesystem::path m_err;
};

} // namespace tarvik::test
