// tarvik-cli run on a pseudo-terminal: one progress line per running task, redrawn at most four
// times a second and without the log flood; --verbose brings the log lines back; without a
// terminal the log lines come as before and no terminal control does.
#include "CliProcess.h"
#include "RecordPages.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tarvik::test {
namespace {

constexpr char DrawStart[] = "\033[?7l"; // every drawing of the progress lines begins so

struct TerminalRun {
    int exitCode = -1;
    std::string screen; // everything written to the terminal
    double seconds = 0;
};

// Runs tarvik-cli --app-dir appDir args... with stdout and stderr on a new pseudo-terminal.
TerminalRun RunOnTerminal(const std::string& appDir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {TARVIK_CLI_BINARY, "--app-dir", appDir};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 160;
    const auto begin = std::chrono::steady_clock::now();
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    TerminalRun run;
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed";
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            run.screen.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break; // EIO once the child has closed its side
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class CliTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        site.SetDelayMs(60);
        app.WriteLimits(5, 2);
        for (int i = 0; i < 2; ++i) {
            ids.push_back(app.AddTask(TestApp::ListTask(site.Base(), "1", std::to_string(Pages))));
        }
    }
    static constexpr int Pages = 24;

    LoopbackSite site{RecordPages()};
    TestApp app;
    std::vector<std::string> ids;
};

TEST_F(CliTerminalTest, ProgressLinesAreRedrawnAtMostFourTimesASecondWithoutTheLog) {
    const TerminalRun run = RunOnTerminal(app.Dir().string(), {"run", ids[0], ids[1]});
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_EQ(run.screen.find("找到记录"), std::string::npos) << run.screen;
    const std::size_t draws = Occurrences(run.screen, DrawStart);
    EXPECT_GE(draws, 3u) << run.screen;
    // The timer's draws and the last one at the end.
    EXPECT_LE(draws, static_cast<std::size_t>(run.seconds * 4) + 2) << run.seconds;
    // Two running tasks: each redraw goes back up over the first of the two lines.
    EXPECT_GE(Occurrences(run.screen, "\r\033[1A\033[J"), 1u) << run.screen;

    const std::string last = run.screen.substr(run.screen.rfind(DrawStart));
    const std::string records = std::to_string(Pages * RecordsPerPage);
    for (const std::string& id : ids) {
        EXPECT_NE(last.find("[" + id + "] 完成 记录 " + records + " 条 | 页 24/24 | "),
                  std::string::npos)
            << last;
    }
    EXPECT_EQ(Occurrences(last, " 条/秒 | 用时 0:0:"), 2u) << last;
    EXPECT_EQ(Occurrences(last, " | 剩余 0:0:0"), 2u) << last;
    // While they ran, a rate and the time left were known.
    EXPECT_NE(run.screen.find("] 运行 记录 "), std::string::npos);
}

TEST_F(CliTerminalTest, VerboseAddsTheLogLinesAboveTheProgressLines) {
    const TerminalRun run = RunOnTerminal(app.Dir().string(), {"run", ids[0], "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_EQ(Occurrences(run.screen, "找到记录："), std::size_t(Pages * RecordsPerPage));
    EXPECT_NE(run.screen.find("任务完成！"), std::string::npos);
    EXPECT_GE(Occurrences(run.screen, DrawStart), 2u);
}

TEST_F(CliTerminalTest, WithoutATerminalTheLogLinesComeAndNoTerminalControl) {
    const CliResult run = CliProcess::Run(app.Dir().string(), {"run", ids[0]});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Occurrences(run.err, "找到记录："), std::size_t(Pages * RecordsPerPage));
    EXPECT_NE(run.err.find("任务完成！"), std::string::npos);
    EXPECT_EQ(run.err.find('\033'), std::string::npos);
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
}

} // namespace
} // namespace tarvik::test
