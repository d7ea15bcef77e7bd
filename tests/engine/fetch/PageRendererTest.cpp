// The page renderer against a loopback site: a list built by script, the wait for a text, the
// page cap, what a page may not reach (local files, downloads, images), the task's headers, and
// no browser left behind.
#include "PageRenderer.h"
#include "BrowserPool.h"
#include "BrowserTrace.h"
#include "LoopbackSite.h"
#include "PageFetcher.h"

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
        ASSERT_TRUE(BrowserPool::Installed())
            << "chromium is not installed: run scripts/install-deps.sh (package chromium)";
        trace.ApplyToProcess();
        setenv("no_proxy", "127.0.0.1", 1);
    }
    void TearDown() override {
        renderer.reset();
        BrowserPool::Process().Shutdown();
        BrowserPool::Process().SetCaps(RenderCaps());
        EXPECT_TRUE(trace.WaitUntilGone()) << "a browser process or its folder was left behind";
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

} // namespace
} // namespace tarvik
