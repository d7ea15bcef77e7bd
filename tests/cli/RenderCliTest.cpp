// tarvik-cli with the browser: fetch --render prints the page its script built, try renders the
// pages of a task that renders, neither leaves a browser process or folder behind, and a killed
// command takes its browser with it.
#include "BrowserPool.h"
#include "BrowserTrace.h"
#include "CliProcess.h"
#include "LoopbackSite.h"
#include "TConn.h"
#include "TaskOptions.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace tarvik::test {
namespace {

// /built.htm writes its records with a script; its own text holds none. /slow.htm answers
// only after the site's delay.
std::vector<LoopbackPage> BuiltPages() {
    return {{"/built.htm",
             [](const auto&) {
                 return LoopbackReply{
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>"
                     "for (const t of ['\xE7\x94\xB2', 'B']) document.body.insertAdjacentHTML("
                     "'beforeend', '<' + 'b>' + t + '<' + '/b>');</script></body></html>"};
             }},
            {"/slow.htm", [](const auto&) { return LoopbackReply{"<p>slow</p>"}; }, true}};
}

class RenderCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BrowserPool::Installed())
            << BrowserTrace::MissingBrowser;
        trace.ApplyToProcess(); // the command inherits it
    }
    void TearDown() override {
        EXPECT_TRUE(trace.WaitUntilGone()) << "a browser process or its folder was left behind (" << trace.Leftovers() << ")";
    }
    CliResult Cli(const std::vector<std::string>& args) {
        return CliProcess::Run(app.Dir().string(), args);
    }

    BrowserTrace trace;
    LoopbackSite site{BuiltPages(), 3000};
    TestApp app;
};

TEST_F(RenderCliTest, FetchRenderPrintsTheBuiltPage) {
    const CliResult rendered = Cli({"fetch", site.Base() + "/built.htm", "--render"});
    EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
    EXPECT_NE(rendered.out.find("<b>\xE7\x94\xB2</b><b>B</b>"), std::string::npos) << rendered.out;
    const CliResult fetched = Cli({"fetch", site.Base() + "/built.htm"});
    EXPECT_EQ(fetched.out.find("<b>B</b>"), std::string::npos);
    EXPECT_EQ(Cli({"fetch", site.Base() + "/built.htm", "--wait-for", "B"}).exitCode, 2);
}

TEST_F(RenderCliTest, TryRendersWhenTheTaskDoes) {
    TaskSpec task;
    task.url = site.Base() + "/built.htm";
    task.rules = {{"名", 0, "<b>", "</b>"}};
    const std::string id = app.AddTask(task);
    EXPECT_EQ(Cli({"try", id, task.url}).out, "");
    {
        TConn conn(app.AppPath());
        conn.Open();
        TaskOptions::Write(conn.sConn(), id, TaskOptions::Render, TaskOptions::RenderByBrowser);
    }
    const CliResult tried = Cli({"try", id, task.url});
    EXPECT_EQ(tried.exitCode, 0) << tried.err;
    EXPECT_EQ(tried.out, "{\"\xE5\x90\x8D"
                         "1\":\"\xE7\x94\xB2\"}\n{\"\xE5\x90\x8D"
                         "1\":\"B\"}\n");
}

TEST_F(RenderCliTest, AKilledCommandTakesItsBrowserAlongAndTheNextRemovesItsFolder) {
    CliProcess killed(app.Dir().string(), {"fetch", site.Base() + "/slow.htm", "--render"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (site.Hits("/slow.htm") == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(site.Hits("/slow.htm"), 1) << "the browser never asked for the page";
    killed.Signal(SIGKILL);
    killed.Wait();
    for (int wait = 0; wait < 600 && !trace.LiveProcesses().empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(trace.LiveProcesses().empty()) << "the browser outlived its killed command";
    // The killed command's folder is left; the next browser's start removes it.
    EXPECT_EQ(Cli({"fetch", site.Base() + "/built.htm", "--render"}).exitCode, 0);
}

} // namespace
} // namespace tarvik::test
