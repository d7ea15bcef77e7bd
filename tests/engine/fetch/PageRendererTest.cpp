// The page renderer against a loopback site: a list built by script, the wait for a text, the
// page cap, what a page may not reach (local files, downloads, images), the task's headers, and
// no browser left behind.
#include "PageRenderer.h"
#include "BrowserPool.h"
#include "BrowserTrace.h"
#include "ClosedPort.h"
#include "FetchFailure.h"
#include "LoopbackSite.h"
#include "PageFetcher.h"
#include "RetryPolicy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarvik {
namespace {

using test::BrowserTrace;
using test::LoopbackPage;
using test::LoopbackReply;
using test::LoopbackSite;
using testing::HasSubstr;
using testing::Not;

const std::string GbkJia = "\xBC\xD7"; // 甲

LoopbackPage Html(const std::string& path, const std::string& body, bool slow = false) {
    return {path,
            [body](const auto&) {
                return LoopbackReply{"<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                                     "<body>" +
                                     body + "</body></html>"};
            },
            slow};
}

std::vector<LoopbackPage> Pages() {
    return {
        Html("/list.htm", "<ul id=\"list\"></ul><img src=\"/pic.png\">"
                          "<script>fetch('/items.json').then(r => r.json()).then(items => {"
                          "document.getElementById('list').innerHTML = "
                          "items.map(i => '<li><b>' + i + '</b></li>').join('');});</script>"),
        {"/items.json",
         [](const auto&) {
             return LoopbackReply{"[\"\xE7\x94\xB2\", \"B\", \"C\"]", "application/json"};
         }},
        {"/pic.png",
         [](const auto&) {
             return LoopbackReply{"png", "image/png"};
         }},
        Html("/late.htm", "<p>early</p><script>setTimeout(() => document.body.insertAdjacentHTML("
                          "'beforeend', '<p>late ' + 'text</p>'), 1000);</script>"),
        {"/cached.htm",
         [](const auto&) {
             return LoopbackReply{"<html><body><p>kept</p></body></html>",
                                  "text/html",
                                  200,
                                  {{"Cache-Control", "max-age=3600"}}};
         }},
        Html("/hop.htm", "<p>hop</p><script>location.replace('/landing.htm');</script>"),
        Html("/landing.htm",
             "<p>landing</p><script>setTimeout(() => document.body."
             "insertAdjacentHTML('beforeend', '<p>late ' + 'text</p><p>landed</p>'),"
             " 300);</script>"),
        Html("/never.htm", "<p>never</p><script src=\"/hang.js\"></script>"),
        {"/hang.js",
         [](const auto&) {
             return LoopbackReply{"", "text/javascript"};
         },
         true},
        Html("/escape.htm",
             "<iframe src=\"file:///etc/passwd\"></iframe><p>escape</p><script>"
             "fetch('file:///etc/passwd').then(r => r.text()).then(t => "
             "document.body.insertAdjacentText('beforeend', t)).catch(() => {});"
             "setTimeout(() => { location.href = 'file:///etc/passwd'; }, 0);</script>"),
        Html("/busy.htm", "<p>busy</p><script>addEventListener('load', () => "
                          "setTimeout(() => { for (;;) {} }, 0));</script>"),
        Html("/download.htm", "<p>download</p><script>location.href = '/file.bin';</script>"),
        {"/file.bin",
         [](const auto&) {
             return LoopbackReply{"SECRET-DOWNLOAD",
                                  "application/octet-stream",
                                  200,
                                  {{"Content-Disposition", "attachment; filename=\"file.bin\""}}};
         }},
    };
}

FetchSettings Rendered(const std::string& waitFor = {}) {
    FetchSettings settings;
    settings.render = true;
    settings.waitFor = waitFor;
    return settings;
}

class PageRendererTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BrowserPool::Installed()) << BrowserTrace::MissingBrowser;
        trace.ApplyToProcess();
        setenv("no_proxy", "127.0.0.1", 1);
    }
    void TearDown() override {
        renderer.reset();
        BrowserPool::Process().Shutdown();
        BrowserPool::Process().SetCaps(RenderCaps());
        EXPECT_TRUE(trace.WaitUntilGone())
            << "a browser process or its folder was left behind (" << trace.Leftovers() << ")";
    }
    FetchOutcome Render(const std::string& path, const FetchSettings& settings = Rendered()) {
        return renderer->Render(site.Base() + path, settings);
    }

    BrowserTrace trace;
    LoopbackSite site{Pages(), 2500};
    std::unique_ptr<PageRenderer> renderer = std::make_unique<PageRenderer>();
};

TEST_F(PageRendererTest, AListBuiltByScriptIsInTheRenderedPageOnlyWithoutImagesAndWithTheHeaders) {
    FetchSettings settings = Rendered();
    settings.headers = {"X-Task: 7"};
    const FetchOutcome rendered = Render("/list.htm", settings);
    EXPECT_FALSE(rendered.failed) << rendered.reason;
    EXPECT_THAT(rendered.text, HasSubstr("<li><b>" + GbkJia + "</b></li><li><b>B</b></li>"));
    // The script that built it is there, its source is not: no marker matches inside it.
    EXPECT_THAT(rendered.text, HasSubstr("<script></script>"));
    EXPECT_THAT(rendered.text, Not(HasSubstr("items.json")));
    EXPECT_EQ(site.Hits("/pic.png"), 0);
    EXPECT_EQ(site.LastHeader("/items.json", "X-Task"), "7");
    EXPECT_THAT(site.LastHeader("/list.htm", "User-Agent"), Not(HasSubstr("Headless")));

    const std::string fetched = FetchPage(site.Base() + "/list.htm", 0, false);
    EXPECT_THAT(fetched, HasSubstr("<ul id=\"list\"></ul>"));
    EXPECT_THAT(fetched, Not(HasSubstr("<li><b>B</b></li>")));
    // The dispatch of the thread's loader: the same page through FetchPage under render.
    EXPECT_THAT(FetchPage(site.Base() + "/list.htm", 0, false, settings, {}).text,
                HasSubstr("<li><b>B</b></li>"));
}

TEST_F(PageRendererTest, WaitForWaitsForTheTextThatComesAfterTheLoad) {
    EXPECT_THAT(Render("/late.htm").text, Not(HasSubstr("<p>late text</p>")));
    const FetchOutcome waited = Render("/late.htm", Rendered("late text"));
    EXPECT_FALSE(waited.failed) << waited.reason;
    EXPECT_THAT(waited.text, HasSubstr("<p>late text</p>"));
}

TEST_F(PageRendererTest, WaitForTakesTheTextOfTheNewDocumentAndFailsAtTheCap) {
    RenderCaps caps;
    caps.pageMs = 2500;
    caps.commandMs = 1000;
    BrowserPool::Process().SetCaps(caps);
    struct Case {
        std::string path;
        std::string waitFor;
        std::string reason; // empty: the page is taken
        std::string holds;
    };
    // In this order on one tab: each page follows one whose document held its text.
    const std::vector<Case> cases = {
        {"/late.htm", "late text", "", "<p>late text</p>"},
        {"/list.htm", "C", "", "<li><b>C</b></li>"},
        {"/late.htm", "late text", "", "<p>late text</p>"},
        // replaced by another document that gets the text later
        {"/hop.htm", "late text", "", "<p>landed</p>"},
        {"/late.htm", "absent text", "未加载完成", ""},
        // a script that holds the tab when the cap comes
        {"/busy.htm", "absent text", "脚本无响应", ""},
        {"/late.htm", "late text", "", "<p>late text</p>"},
    };
    for (const Case& c : cases) {
        const FetchOutcome outcome = Render(c.path, Rendered(c.waitFor));
        EXPECT_EQ(outcome.failed, !c.reason.empty()) << c.path << " " << outcome.reason;
        EXPECT_THAT(outcome.reason, HasSubstr(c.reason)) << c.path;
        EXPECT_THAT(outcome.text, HasSubstr(c.holds)) << c.path;
    }
}

TEST_F(PageRendererTest, EveryLoadReachesTheSiteWhateverTheCacheWouldKeep) {
    for (int load = 1; load <= 2; ++load) {
        EXPECT_THAT(Render("/cached.htm").text, HasSubstr("<p>kept</p>"));
        EXPECT_EQ(site.Hits("/cached.htm"), load);
    }
}

TEST_F(PageRendererTest, APageThatNeverFinishesFailsAtTheCapAndTheTabGoesOn) {
    RenderCaps caps;
    caps.pageMs = 1500;
    BrowserPool::Process().SetCaps(caps);
    const FetchOutcome never = Render("/never.htm");
    EXPECT_TRUE(never.failed);
    EXPECT_THAT(never.reason, HasSubstr("未加载完成"));
    EXPECT_THAT(Render("/list.htm").text, HasSubstr("<li><b>B</b></li>"));
}

TEST_F(PageRendererTest, NoLocalFileAndNoDownloadIsReached) {
    const FetchOutcome escape = Render("/escape.htm");
    EXPECT_THAT(escape.text, HasSubstr("escape"));
    EXPECT_THAT(escape.text, Not(HasSubstr("root:")));
    EXPECT_TRUE(renderer->Render("file:///etc/passwd", Rendered()).text.empty());

    EXPECT_THAT(Render("/download.htm").text, Not(HasSubstr("SECRET-DOWNLOAD")));
    const FetchOutcome download = Render("/file.bin");
    EXPECT_TRUE(download.failed);
    EXPECT_THAT(download.text, Not(HasSubstr("SECRET-DOWNLOAD")));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(trace.Dir())) {
        EXPECT_NE(entry.path().filename(), "file.bin");
    }
}

TEST_F(PageRendererTest, ARefusedConnectionIsTriedAgainAndNamedInChinese) {
    FetchSettings settings = Rendered();
    settings.retryCount = 1;
    const std::string url = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/";
    const FetchOutcome refused = renderer->Render(url, settings);
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.tries, 2);
    EXPECT_EQ(refused.reason, "连接被拒绝（浏览器：net::ERR_CONNECTION_REFUSED）");
}

TEST_F(PageRendererTest, ABrowserPastItsMemoryCapIsStartedAgainBeforeTheNextPage) {
    const int launches = BrowserPool::Process().Launches();
    RenderCaps caps;
    caps.maxMemoryBytes = 1;
    caps.memoryCheckMs = 0;
    BrowserPool::Process().SetCaps(caps);
    for (int page = 0; page < 2; ++page) {
        EXPECT_THAT(Render("/list.htm").text, HasSubstr("<li><b>B</b></li>"));
    }
    EXPECT_EQ(BrowserPool::Process().Launches(), launches + 2);
}

TEST_F(PageRendererTest, AScriptThatNeverYieldsFailsItsPageAndTheBrowserGoesOn) {
    RenderCaps caps;
    caps.commandMs = 1000;
    BrowserPool::Process().SetCaps(caps);
    const int launches = BrowserPool::Process().Launches();
    const FetchOutcome busy = Render("/busy.htm");
    EXPECT_TRUE(busy.failed);
    EXPECT_THAT(busy.reason, HasSubstr("脚本无响应"));
    EXPECT_THAT(Render("/list.htm").text, HasSubstr("<li><b>B</b></li>"));
    EXPECT_EQ(BrowserPool::Process().Launches(), launches + 1);
}

TEST(BrowserWords, AddressesAndFailuresAsTheBrowserTakesAndNamesThem) {
    EXPECT_EQ(BrowserUrl("http://h/\xD6\xD0 b?q=\xD6\xD0&t=\t#x"),
              "http://h/%E4%B8%AD%20b?q=%E4%B8%AD&t=%09");
    EXPECT_EQ(FetchFailure::ForBrowserError("net::ERR_NAME_NOT_RESOLVED"),
              "无法解析主机名（浏览器：net::ERR_NAME_NOT_RESOLVED）");
    EXPECT_EQ(FetchFailure::ForBrowserError("net::ERR_CERT_DATE_INVALID"),
              "安全连接失败（浏览器：net::ERR_CERT_DATE_INVALID）");
    for (const char* transient : {"net::ERR_CONNECTION_RESET", "net::ERR_EMPTY_RESPONSE"}) {
        EXPECT_TRUE(RetryPolicy::IsTransientBrowserError(transient)) << transient;
    }
    for (const char* lasting : {"net::ERR_NAME_NOT_RESOLVED", "net::ERR_ABORTED", ""}) {
        EXPECT_FALSE(RetryPolicy::IsTransientBrowserError(lasting)) << lasting;
    }
}

} // namespace
} // namespace tarvik
