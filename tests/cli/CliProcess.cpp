// The child process of a CLI test.
#include "CliProcess.h"

#include <QStringList>

#include <csignal>

namespace tarvik::test {

namespace {
constexpr int ProcessLimitMs = 120000;

QStringList Arguments(const std::string& appDir, const std::vector<std::string>& args) {
    QStringList list{QStringLiteral("--app-dir"), QString::fromStdString(appDir)};
    for (const std::string& arg : args) {
        list << QString::fromStdString(arg);
    }
    return list;
}
} // namespace

CliProcess::CliProcess(const std::string& appDir, const std::vector<std::string>& args) {
    m_process.start(QStringLiteral(TARVIK_CLI_BINARY), Arguments(appDir, args));
    m_process.waitForStarted();
}

CliProcess::~CliProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

CliResult CliProcess::Run(const std::string& appDir, const std::vector<std::string>& args) {
    CliProcess process(appDir, args);
    return process.Wait();
}

void CliProcess::Signal(int signal) {
    ::kill(static_cast<pid_t>(m_process.processId()), signal);
}

bool CliProcess::Running() {
    return !m_process.waitForFinished(0);
}

CliResult CliProcess::Wait() {
    m_process.waitForFinished(ProcessLimitMs);
    CliResult result;
    result.exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    result.out = m_process.readAllStandardOutput().toStdString();
    result.err = m_process.readAllStandardError().toStdString();
    return result;
}

} // namespace tarvik::test
