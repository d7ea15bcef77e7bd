// The fetcher under a task's settings against a loopback fault site: spacing of requests to
// one host, parallel hosts, retries with back-off and Retry-After, the reasons of failures,
// automatic charsets, the proxy, the user agent and extra headers.
#include "ClosedPort.h"
#include "HostGate.h"
#include "PageCharset.h"
#include "PageFetcher.h"
#include "RetryPolicy.h"
#include "ScriptedServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::ClosedPort;
using test::Reply;
using test::Response;
using test::ScriptedServer;
using testing::HasSubstr;

Reply Page(const std::string& body, const std::string& extraHeaders = {},
           const std::string& status = "200 OK") {
    return {Response(status, body, extraHeaders + "Connection: close\r\n")};
}

std::chrono::milliseconds Gap(std::chrono::steady_clock::time_point a,
                              std::chrono::steady_clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a);
}

// The gate is kept by the client; the server sees each request a little later, by at most
// the loopback's scheduling noise on a busy machine.
constexpr auto ArrivalNoise = 30ms;

TEST(HostGateTest, SpacesRequestsToOneHostAcrossThreads) {
    ScriptedServer server({{"/p", Page("x")}});
    FetchSettings settings;
    settings.hostDelayMs = 200;
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            PageFetcher fetcher;
            for (int j = 0; j < 2; ++j) {
                EXPECT_EQ(fetcher.Get(server.Url("/p"), 0, false, settings).text, "x");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const auto arrivals = server.Arrivals();
    ASSERT_EQ(arrivals.size(), 6u);
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        EXPECT_GE(Gap(arrivals[i - 1], arrivals[i]), 200ms - ArrivalNoise) << i;
    }
}

// The gate is kept per host name and port: two servers on two ports are two hosts.
TEST(HostGateTest, ServesTwoHostsInParallel) {
    ScriptedServer first({{"/p", Page("a")}});
    ScriptedServer second({{"/p", Page("b")}});
    FetchSettings settings;
    settings.hostDelayMs = 600;
    const auto fetchThree = [&settings](const ScriptedServer& server) {
        PageFetcher fetcher;
        for (int j = 0; j < 3; ++j) {
            fetcher.Get(server.Url("/p"), 0, false, settings);
        }
    };
    std::thread one(fetchThree, std::cref(first));
    std::thread two(fetchThree, std::cref(second));
    one.join();
    two.join();
    const auto a = first.Arrivals();
    const auto b = second.Arrivals();
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    // Served in turn, any two requests would lie a delay or more apart.
    auto closest = std::chrono::milliseconds::max();
    for (const auto& x : a) {
        for (const auto& y : b) {
            closest = std::min(closest, std::chrono::abs(Gap(x, y)));
        }
    }
    EXPECT_LT(closest, 300ms);
}

TEST(HostGateTest, LimitsRequestsInFlight) {
    HostGate gate;
    std::optional<HostGate::Pass> held = gate.Enter("h:80", 0, 1, {});
    ASSERT_TRUE(held);
    std::atomic<bool> stop = false;
    std::thread cancel([&] {
        std::this_thread::sleep_for(300ms);
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    // The only place is taken: the second waits until it is cancelled.
    EXPECT_FALSE(gate.Enter("h:80", 0, 1, [&] { return stop.load(); }));
    EXPECT_GE(Gap(start, std::chrono::steady_clock::now()), 250ms);
    cancel.join();
    EXPECT_TRUE(gate.Enter("other:80", 0, 1, {})); // another host is free
    held.reset();
    EXPECT_TRUE(gate.Enter("h:80", 0, 1, {}));
}

TEST(HostGateTest, KeysHostAndPort) {
    EXPECT_EQ(HostGate::HostKey("http://Example.COM/a"), "example.com:80");
    EXPECT_EQ(HostGate::HostKey("https://example.com/a"), "example.com:443");
    EXPECT_EQ(HostGate::HostKey("http://127.0.0.1:8080/x?y"), "127.0.0.1:8080");
    EXPECT_EQ(HostGate::HostKey("not a url"), "");
}

struct RetryCase {
    const char* name;
    int retryCount;
    bool failed;
    int tries;
};

class RetryTest : public testing::TestWithParam<RetryCase> {};

// 503 twice, then the page.
TEST_P(RetryTest, TriesAgainAsOftenAsAllowed) {
    const RetryCase& param = GetParam();
    ScriptedServer server({});
    server.Script("/flaky", {Page("busy", {}, "503 Service Unavailable"),
                             Page("busy", {}, "503 Service Unavailable"), Page("page")});
    FetchSettings settings;
    settings.retryCount = param.retryCount;
    PageFetcher fetcher;
    const FetchOutcome outcome = fetcher.Get(server.Url("/flaky"), 0, false, settings);
    EXPECT_EQ(outcome.failed, param.failed);
    EXPECT_EQ(outcome.tries, param.tries);
    EXPECT_EQ(server.Requests().size(), static_cast<std::size_t>(param.tries));
    if (param.failed) {
        EXPECT_THAT(outcome.reason, HasSubstr("HTTP 503"));
    } else {
        EXPECT_EQ(outcome.text, "page");
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, RetryTest,
                         testing::Values(RetryCase{"NoRetry", 0, true, 1},
                                         RetryCase{"OneRetry", 1, true, 2},
                                         RetryCase{"TwoRetries", 2, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RetryTest, WaitsWhatRetryAfterSays) {
    ScriptedServer server({});
    server.Script("/slow",
                  {Page("later", "Retry-After: 2\r\n", "429 Too Many Requests"), Page("now")});
    FetchSettings settings;
    settings.retryCount = 1;
    PageFetcher fetcher;
    EXPECT_EQ(fetcher.Get(server.Url("/slow"), 0, false, settings).text, "now");
    const auto arrivals = server.Arrivals();
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_GE(Gap(arrivals[0], arrivals[1]), 2000ms);
}

TEST(RetryTest, KeepsNonTransientStatusesAsPages) {
    ScriptedServer server({{"/gone", Page("missing", {}, "404 Not Found")}});
    FetchSettings settings;
    settings.retryCount = 2;
    PageFetcher fetcher;
    const FetchOutcome outcome = fetcher.Get(server.Url("/gone"), 0, false, settings);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.text, "missing");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(RetryTest, NamesARefusedConnection) {
    FetchSettings settings;
    settings.retryCount = 1;
    PageFetcher fetcher;
    const FetchOutcome outcome =
        fetcher.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", 0, false, settings);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.tries, 2);
    EXPECT_THAT(outcome.reason, HasSubstr("连接被拒绝"));
    EXPECT_EQ(outcome.text, "");
}

TEST(RetryTest, ACancelledWaitEndsTheFetch) {
    ScriptedServer server({{"/busy", Page("busy", "Retry-After: 100\r\n", "503 Busy")}});
    FetchSettings settings;
    settings.retryCount = 1;
    PageFetcher fetcher;
    const auto start = std::chrono::steady_clock::now();
    const FetchOutcome outcome =
        fetcher.Get(server.Url("/busy"), 0, false, settings, [] { return true; });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_LT(Gap(start, std::chrono::steady_clock::now()), 5000ms);
}

TEST(RetryPolicyTest, BacksOffByDoublingWithJitterAndCaps) {
    const std::pair<int, int> cases[] = {{1, 1000}, {2, 2000}, {3, 4000}, {7, 60000}, {40, 60000}};
    for (const auto& [failedTry, plain] : cases) {
        for (int i = 0; i < 20; ++i) {
            const auto pause = RetryPolicy::Backoff(failedTry).count();
            EXPECT_GE(pause, plain * 8 / 10) << failedTry;
            EXPECT_LE(pause, plain * 12 / 10) << failedTry;
        }
    }
}

TEST(RetryPolicyTest, ReadsRetryAfterAsSecondsOrDate) {
    const std::time_t now = 1700000000; // Tue, 14 Nov 2023 22:13:20 GMT
    EXPECT_EQ(RetryPolicy::RetryAfter("2", now), 2000ms);
    EXPECT_EQ(RetryPolicy::RetryAfter(" 0 ", now), 0ms);
    EXPECT_EQ(RetryPolicy::RetryAfter("100000", now), 300000ms);
    EXPECT_EQ(RetryPolicy::RetryAfter("Tue, 14 Nov 2023 22:13:30 GMT", now), 10000ms);
    EXPECT_EQ(RetryPolicy::RetryAfter("Tue, 14 Nov 2023 22:00:00 GMT", now), 0ms);
    EXPECT_EQ(RetryPolicy::RetryAfter("-5", now), std::nullopt);
    EXPECT_EQ(RetryPolicy::RetryAfter("soon", now), std::nullopt);
    EXPECT_EQ(RetryPolicy::RetryAfter("", now), std::nullopt);
}

const std::string GbkText = "\xD6\xD0\xCE\xC4\xCD\xF8\xD2\xB3"; // 中文网页
const std::string Utf8Text = "\xE4\xB8\xAD\xE6\x96\x87\xE7\xBD\x91\xE9\xA1\xB5";

struct CharsetCase {
    const char* name;
    std::string headers;
    std::string body;
    std::string expected;
};

class AutoCharsetTest : public testing::TestWithParam<CharsetCase> {};

TEST_P(AutoCharsetTest, GathersThePageInGbk) {
    const CharsetCase& param = GetParam();
    ScriptedServer server({{"/page", Page(param.body, param.headers)}});
    PageFetcher fetcher;
    EXPECT_EQ(fetcher.Get(server.Url("/page"), AutoCharset, false, FetchSettings()).text,
              param.expected);
}

std::string Paragraphs(const std::string& text) {
    std::string body;
    for (int i = 0; i < 8; ++i) {
        body += "<p>" + text + "</p>";
    }
    return body;
}

const CharsetCase CharsetCases[] = {
    {"Utf8WithMeta", "", "<meta charset=\"utf-8\">" + Utf8Text,
     "<meta charset=\"utf-8\">" + GbkText},
    {"Utf8WithoutMeta", "", Paragraphs(Utf8Text), Paragraphs(GbkText)},
    {"Utf8Bom", "", "\xEF\xBB\xBF" + Utf8Text, GbkText},
    {"GbkByHeaderOnly", "Content-Type: text/html; charset=GBK\r\n", Paragraphs(GbkText),
     Paragraphs(GbkText)},
    // 中文 and U+20000, which only GB18030 holds: both kept.
    {"Gb18030", "Content-Type: text/html; charset=gb18030\r\n", "\xD6\xD0\xCE\xC4\x95\x32\x82\x36",
     "\xD6\xD0\xCE\xC4\x95\x32\x82\x36"},
    {"Big5ByMetaOnly", "",
     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">\xA4\xA4\xA4\xE5",
     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">\xD6\xD0\xCE\xC4"},
    // The header outranks a meta tag that says otherwise.
    {"HeaderBeforeMeta", "Content-Type: text/html; charset=utf-8\r\n",
     "<meta charset=gbk>" + Utf8Text, "<meta charset=gbk>" + GbkText},
    {"PlainAscii", "", "<p>hello</p>", "<p>hello</p>"},
};

INSTANTIATE_TEST_SUITE_P(Pages, AutoCharsetTest, testing::ValuesIn(CharsetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageCharsetTest, ReadsCharsetParameters) {
    EXPECT_EQ(PageCharset::CharsetParameter("text/html; charset=utf-8"), "UTF-8");
    EXPECT_EQ(PageCharset::CharsetParameter("text/html;charset=\"GB2312\""), "GB2312");
    EXPECT_EQ(PageCharset::CharsetParameter("text/html"), "");
    EXPECT_EQ(PageCharset::MetaCharset("<html><META CHARSET='Big5'>"), "BIG5");
    EXPECT_EQ(PageCharset::MetaCharset(std::string(5000, ' ') + "<meta charset=utf-8>"), "");
}

// Requests through a proxy name the whole address in their request line.
TEST(ProxyTest, SendsEveryRequestThroughTheProxy) {
    ScriptedServer proxy({{"http://site.invalid/p", Page("via proxy")}});
    FetchSettings settings;
    settings.proxy = "http://user:secret@127.0.0.1:" + std::to_string(proxy.Port());
    PageFetcher fetcher;
    EXPECT_EQ(fetcher.Get("http://site.invalid/p", 0, false, settings).text, "via proxy");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_THAT(proxy.Requests()[0], HasSubstr("GET http://site.invalid/p HTTP/1.1"));
    EXPECT_THAT(proxy.Requests()[0], HasSubstr("Proxy-Authorization: Basic"));
}

TEST(RequestHeadersTest, SendsUserAgentAndTaskHeadersUntilChanged) {
    ScriptedServer server({{"/p", Page("x")}});
    FetchSettings settings;
    settings.userAgent = "Tarvik/1.0";
    settings.headers = {"Cookie: a=1", "Referer: http://r.invalid/"};
    PageFetcher fetcher;
    fetcher.Get(server.Url("/p"), 0, false, settings);
    fetcher.Get(server.Url("/p"), 0, false, FetchSettings());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_THAT(requests[0], HasSubstr("User-Agent: Tarvik/1.0\r\n"));
    EXPECT_THAT(requests[0], HasSubstr("Cookie: a=1\r\n"));
    EXPECT_THAT(requests[0], HasSubstr("Referer: http://r.invalid/\r\n"));
    EXPECT_THAT(requests[1], HasSubstr("User-Agent: Internet Explorer 6.0\r\n"));
    EXPECT_THAT(requests[1], testing::Not(HasSubstr("Cookie: a=1")));
}

} // namespace
} // namespace tarvik
