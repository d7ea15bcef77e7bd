// Runs the real tarvik-cli binary against a temporary installation and collects its output.
#pragma once

#include <QProcess>

#include <string>
#include <vector>

namespace tarvik::test {

struct CliResult {
    int exitCode = -1;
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
    void Signal(int signal);
    CliResult Wait();
    bool Running();

private:
    QProcess m_process;
};

} // namespace tarvik::test
