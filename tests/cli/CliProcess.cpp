// The child process of a CLI test.
#include "CliProcess.h"

#include "TempInstallation.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace tarvik::test {

namespace {
// Each call names a new file in the temporary folder from this process's id and a counter, such as
// tarvik-cli-4242-3.out; the atomic counter keeps calls from different threads apart.
std::filesystem::path OutputFile(const char* kind) {
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() / ("tarvik-cli-" + std::to_string(::getpid()) +
                                                     "-" + std::to_string(++counter) + "." + kind);
}
} // namespace

CliProcess::CliProcess(const std::string& appDir, const std::vector<std::string>& args)
    : m_out(OutputFile("out")), m_err(OutputFile("err")) {
    // argv points into the strings of all, so all must stay alive until execv has run.
    std::vector<std::string> all = {TARVIK_CLI_BINARY, "--app-dir", appDir};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // With O_CLOEXEC these descriptors do not pass into other children; dup2 in the child gives
    // the copies on 1 and 2 no such flag, so those copies survive execv.
    const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pid = ::fork();
    // In the child, a failed execv ends with status 127; _exit skips the parent's exit handlers
    // and does not flush its copied stdio buffers a second time.
    if (m_pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
}

// A child still running is killed and reaped, so no zombie is left, and its two output files are
// removed.
CliProcess::~CliProcess() {
    if (!m_ended && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove(m_out, ignored);
    std::filesystem::remove(m_err, ignored);
}

CliResult CliProcess::Run(const std::string& appDir, const std::vector<std::string>& args) {
    CliProcess process(appDir, args);
    return process.Wait();
}

void CliProcess::Signal(int signal) {
    ::kill(m_pid, signal);
}

bool CliProcess::Running() {
    // WNOHANG only polls; once the child is reaped, m_ended keeps later calls from waiting on a
    // pid that is gone.
    if (!m_ended && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_ended = true;
    }
    return !m_ended;
}

CliResult CliProcess::Wait() {
    if (!m_ended) {
        ::waitpid(m_pid, &m_status, 0);
        m_ended = true;
    }
    CliResult result;
    // A child ended by a signal, such as SIGKILL, has no exit status, so -1 is given.
    result.exitCode = WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    result.out = ReadFile(m_out);
    result.err = ReadFile(m_err);
    return result;
}

} // namespace tarvik::test
