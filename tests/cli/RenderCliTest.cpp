// tarvik-cli with the browser: fetch --render prints the page its script built, try renders the
// pages of a task that renders, and neither leaves a browser process or folder behind.
#include "BrowserPool.h"
#include "BrowserTrace.h"
#include "CliProcess.h"
#include "LoopbackSite.h"
#include "TConn.h"
#include "TaskOptions.h"
#include "TestApp.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

// /built.htm writes its records with a script; its own text holds none.
std::vector<LoopbackPage> BuiltPages() {
    return {{"/built.htm", [](const auto&) {
                 return LoopbackReply{
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>"
                     "for (const t of ['\xE7\x94\xB2', 'B']) document.body.insertAdjacentHTML("
                     "'beforeend', '<' + 'b>' + t + '<' + '/b>');</script></body></html>"};
             }}};
}

class RenderCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BrowserPool::Installed())
            << "chromium is not installed: run scripts/install-deps.sh (package chromium)";
        trace.ApplyToProcess(); // the command inherits it
    }
    void TearDown() override {
        EXPECT_TRUE(trace.WaitUntilGone()) << "a browser process or its folder was left behind";
    }
    CliResult Cli(const std::vector<std::string>& args) {
        return CliProcess::Run(app.Dir().string(), args);
    }

    BrowserTrace trace;
    LoopbackSite site{BuiltPages()};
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

} // namespace
} // namespace tarvik::test
