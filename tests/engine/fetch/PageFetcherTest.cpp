// The page fetcher against a loopback server: what each kind of reply comes back as, what is
// refused without a request, cookies across threads, reuse of connections, and block counting.
#include "PageFetcher.h"
#include "ScriptedServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using test::Ending;
using test::Reply;
using test::Response;
using test::ScriptedServer;
using testing::HasSubstr;
using testing::Not;

// The loopback server is always reached directly, whatever proxy the environment names.
class DirectLoopback : public testing::Environment {
public:
    // The third argument 1 overwrites any value already set. The environment's SetUp runs once
    // before the first test.
    void SetUp() override { setenv("no_proxy", "127.0.0.1", 1); }
};
// googletest takes ownership of the environment; binding the call to a namespace-scope constant
// makes the registration happen during static initialisation, before the tests are run.
const testing::Environment* const DirectLoopbackInstalled =
    testing::AddGlobalTestEnvironment(new DirectLoopback);

// Added to every Page reply. Tests that need a connection kept open build a Reply with
// Ending::KeepAlive instead.
const std::string ConnectionClose = "Connection: close\r\n";

// A single reply whose status defaults to "200 OK". The expected texts show the order Response
// writes: status line, then Content-Length, then the extra headers, with "Connection: close" last.
Reply Page(const std::string& body, const std::string& extraHeaders = {},
           const std::string& status = "200 OK") {
    return {Response(status, body, extraHeaders + ConnectionClose)};
}

// A reply that announces more body than it sends, then ends as told.
Reply CutShort(const std::string& sent, Ending ending) {
    // The header promises 1000 bytes but only `sent` follows. `ending` decides whether the server
    // then stalls or resets, and the cases using this expect the bytes already read to be kept.
    return {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + sent, ending};
}

// "{server}" in a target stands for the loopback server's host and port.
std::string Target(const ScriptedServer& server, std::string target) {
    const std::string host = server.Url("").substr(std::string("http://").size());
    // Each search restarts from the front. This ends because the inserted host never contains
    // "{server}".
    for (auto at = target.find("{server}"); at != std::string::npos; at = target.find("{server}")) {
        target.replace(at, std::string("{server}").size(), host);
    }
    return target;
}

const std::string Utf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
const std::string GbkChinese = "\xD6\xD0\xCE\xC4";          // 中文
const std::string Emoji = "\xF0\x9F\x98\x80";
// The length 40 is passed because the bytes hold NULs (the fourth byte is one). Built from a char
// pointer alone, the string would stop at the first of them.
const std::string GzipPage =
    std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xb3\x29\xb0"
                "\x2b\x48\x4c\xce\x4e\x4d\x51\x28\x48\x4c\x4f\xb5\xd1"
                "\x2f\xb0\xe3\xe5\x02\x00\xc0\xa8\x99\x77\x14\x00\x00\x00",
                40); // "<p>packed page</p>\r\n"

// One fetch by a fresh PageFetcher against a server scripted with `replies`, keyed by request
// path.
struct FetchCase {
    std::string name;
    // Maps a request path, such as "/p", to the reply the server sends for it.
    std::map<std::string, Reply> replies;
    std::string target;
    // Passed to Fetch. In the cases, 0 returns bytes as received, while 1 turns a UTF-8 reply into
    // GBK and returns empty when the UTF-8 is broken, headers included.
    int charset;
    // When true, the final reply's header lines come before the body, with their line ends removed
    // like the body's.
    bool withHeaders;
    std::string expected;
    int expectedRequests = -1; // -1: not checked
    // Limits for the fetcher. Cases set single fields by designated initializers, such as
    // .stallSeconds or .maxBodyBytes.
    FetchCaps caps = {};
};

// Cases print as their names in test listings.
void PrintTo(const FetchCase& c, std::ostream* out) {
    *out << c.name;
}

class FetchTest : public testing::TestWithParam<FetchCase> {};

TEST_P(FetchTest, ReturnsTheExpectedText) {
    const FetchCase& c = GetParam();
    // A new server and fetcher per case, so no cookie or connection is carried from one case to
    // the next through these objects.
    ScriptedServer server(c.replies);
    PageFetcher fetcher(c.caps);
    EXPECT_EQ(fetcher.Fetch(Target(server, c.target), c.charset, c.withHeaders), c.expected);
    // Only cases that set expectedRequests check how many requests reached the server.
    if (c.expectedRequests >= 0) {
        EXPECT_EQ(server.Requests().size(), static_cast<std::size_t>(c.expectedRequests));
    }
}

// In each case, every received CR LF pair is removed, so header and body lines run together. A
// lone CR or LF stays: in "c\r\r\n\nd" only the middle pair goes, leaving "c\r\nd". The redirect
// loop expects 11 requests, the first plus ten follow-ups, and then empty text. An overlong header
// block is dropped but its body kept. A refused or broken reply, or a refused connection, gives
// empty text.
const FetchCase FetchCases[] = {
    {"LinesJoined",
     {{"/p", Page("one\r\ntwo\r\nthree\r\n")}},
     "http://{server}/p",
     0,
     false,
     "onetwothree"},
    {"HeadersFirstEachLineJoined",
     {{"/p", Page("a\r\nb")}},
     "http://{server}/p",
     0,
     true,
     "HTTP/1.1 200 OKContent-Length: 4Connection: closeab"},
    {"BareLfHeaderLinesEndedByCrLf",
     {{"/p", {"HTTP/1.1 200 OK\nContent-Length: 3\nConnection: close\n\nabc"}}},
     "http://{server}/p",
     0,
     true,
     "HTTP/1.1 200 OKContent-Length: 3Connection: closeabc"},
    {"InformationalResponseReplaced",
     {{"/p", {"HTTP/1.1 100 Continue\r\n\r\n" + Response("200 OK", "ok", ConnectionClose)}}},
     "http://{server}/p",
     0,
     true,
     "HTTP/1.1 200 OKContent-Length: 2Connection: closeok"},
    {"TrailersLeftOut",
     {{"/p",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + ConnectionClose +
        "\r\n2\r\nok\r\n0\r\nX-Trailer: t\r\n\r\n"}}},
     "http://{server}/p",
     0,
     true,
     "HTTP/1.1 200 OKTransfer-Encoding: chunkedConnection: closeok"},
    {"LoneCrAndLfStay",
     {{"/p", Page("a\rb\nc\r\r\n\nd")}},
     "http://{server}/p",
     0,
     false,
     "a\rb\nc\r\nd"},
    {"GbkPageAsReceived", {{"/p", Page(GbkChinese)}}, "http://{server}/p", 0, false, GbkChinese},
    {"Utf8PageRawUnderFlag0",
     {{"/p", Page(Utf8Chinese)}},
     "http://{server}/p",
     0,
     false,
     Utf8Chinese},
    {"Utf8PageToGbkUnderFlag1",
     {{"/p", Page(Utf8Chinese)}},
     "http://{server}/p",
     1,
     false,
     GbkChinese},
    {"Utf8HeadersConvertedToo",
     {{"/p", Page(Utf8Chinese)}},
     "http://{server}/p",
     1,
     true,
     "HTTP/1.1 200 OKContent-Length: 6Connection: close" + GbkChinese},
    {"BrokenUtf8Empties", {{"/p", Page("ok \xE4\xB8 x")}}, "http://{server}/p", 1, false, ""},
    {"BrokenUtf8EmptiesHeadersToo",
     {{"/p", Page("ok \xE4\xB8 x")}},
     "http://{server}/p",
     1,
     true,
     ""},
    {"EmojiKeepsItsFourByteCode",
     {{"/p", Page("a" + Emoji + "b")}},
     "http://{server}/p",
     1,
     false,
     "a\x94\x39\xFC\x36"
     "b"},
    {"NotFoundPageBody",
     {{"/p", Page("gone", "", "404 Not Found")}},
     "http://{server}/p",
     0,
     true,
     "HTTP/1.1 404 Not FoundContent-Length: 4Connection: closegone"},
    {"RedirectFollowedOnlyFinalHeaders",
     {{"/old", Page("moved", "Location: /new\r\n", "302 Found")}, {"/new", Page("new page")}},
     "http://{server}/old",
     0,
     true,
     "HTTP/1.1 200 OKContent-Length: 8Connection: closenew page",
     2},
    {"RedirectToFileRefused",
     {{"/p", Page("moved", "Location: file:///etc/hostname\r\n", "302 Found")}},
     "http://{server}/p",
     0,
     true,
     "",
     1},
    {"RedirectsCappedAtTen",
     {{"/loop", {Response("302 Found", "", "Location: /loop\r\n"), Ending::KeepAlive}}},
     "http://{server}/loop",
     0,
     false,
     "",
     11},
    {"GzipDecoded",
     {{"/p", Page(GzipPage, "Content-Encoding: gzip\r\n")}},
     "http://{server}/p",
     0,
     false,
     "<p>packed page</p>"},
    {"BrokenGzipFails",
     {{"/p", Page(std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "garbage",
                  "Content-Encoding: gzip\r\n")}},
     "http://{server}/p",
     0,
     false,
     ""},
    {"OverlongHeaderBlockLeftOut",
     {{"/p", Page("body", "X-Big: " + std::string(MaxHeaderBytes, 'x') + "\r\n")}},
     "http://{server}/p",
     0,
     true,
     "body"},
    {"StallKeepsWhatWasRead",
     {{"/p", CutShort("partial", Ending::Stall)}},
     "http://{server}/p",
     0,
     false,
     "partial",
     1,
     FetchCaps{.stallSeconds = 1}},
    {"ResetKeepsWhatWasRead",
     {{"/p", CutShort("partial", Ending::Reset)}},
     "http://{server}/p",
     0,
     false,
     "partial"},
    {"BodyCapKeepsWhatFits",
     {{"/p", Page("abcdefgh")}},
     "http://{server}/p",
     0,
     false,
     "abcd",
     1,
     FetchCaps{.maxBodyBytes = 4}},
    {"UpperCaseSchemeFetched", {{"/p", Page("page")}}, "HTTP://{server}/p", 0, false, "page"},
    {"BlankSentAsPercent20", {{"/a%20b", Page("page")}}, "http://{server}/a b", 0, false, "page"},
    {"ConnectionRefused", {}, "http://127.0.0.1:1/", 0, false, ""},
};

// googletest needs each name to be unique and made of letters, digits and underscores, which the
// case names are.
INSTANTIATE_TEST_SUITE_P(Replies, FetchTest, testing::ValuesIn(FetchCases),
                         [](const auto& info) { return info.param.name; });

// Addresses that are never requested: the maker's own domain anywhere, in any letter case, and
// every scheme but http and https.
class RefusedTest : public testing::TestWithParam<std::string> {};

// Zero connections shows the address is refused before any connect is tried, not after a failed
// request.
TEST_P(RefusedTest, ReturnsEmptyWithoutARequest) {
    ScriptedServer server({{"/p", Page("page")}});
    EXPECT_EQ(FetchPage(Target(server, GetParam()), 0, true), "");
    EXPECT_EQ(server.Connections(), 0);
}

// The domain is caught in a query, in a path and as an upper-case host. "file" is refused in both
// letter cases, as are ftp, dict, a text without a scheme and the empty text.
INSTANTIATE_TEST_SUITE_P(Addresses, RefusedTest,
                         testing::Values("http://{server}/p?from=www.Tarvik.Example.COM",
                                         "http://{server}/tarvik.example.com/p",
                                         "http://TARVIK.EXAMPLE.COM/", "file:///etc/hostname",
                                         "FILE:///etc/hostname", "ftp://{server}/p",
                                         "dict://{server}/p", "{server}/p", ""));

// Each fetch runs on its own thread and is joined before the next starts. The cookie must
// therefore pass between threads, and the request order stays fixed.
TEST(CookieTest, SetByOneThreadSentByAnotherUntilDropped) {
    ScriptedServer server(
        {{"/c/set", Page("set", "Set-Cookie: sid=42; Path=/c\r\n")},
         {"/c/see", Page("seen")},
         {"/c/drop", Page("dropped", "Set-Cookie: sid=gone; Path=/c; Max-Age=0\r\n")}});
    for (const char* path : {"/c/set", "/c/see", "/c/drop", "/c/see"}) {
        // FetchPage is used with no fetcher object, so whatever keeps the cookie is shared by
        // these calls.
        std::thread([&] { FetchPage(server.Url(path), 0, false); }).join();
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    // The first request carries this exact User-Agent line and no cookie yet.
    EXPECT_THAT(requests[0], HasSubstr("\r\nUser-Agent: Internet Explorer 6.0\r\n"));
    EXPECT_THAT(requests[0], Not(HasSubstr("Cookie:")));
    // The second request sends the cookie the first reply set. The fourth sends none, because the
    // third reply cleared it with Max-Age=0.
    EXPECT_THAT(requests[1], HasSubstr("\r\nCookie: sid=42\r\n"));
    EXPECT_THAT(requests[3], Not(HasSubstr("Cookie:")));
}

// Three threads each fetch their own path 20 times, and each reply sets a distinct cookie under
// /j. Afterwards one request to /j/see must carry all three, so no concurrent write to the cookie
// store was lost.
TEST(CookieTest, ConcurrentFetchesAllReachTheJar) {
    constexpr int Threads = 3;
    constexpr int FetchesPerThread = 20;
    std::map<std::string, Reply> replies{{"/j/see", Page("seen")}};
    for (int t = 0; t < Threads; ++t) {
        const std::string cookie = "t" + std::to_string(t) + "=" + std::to_string(t);
        // Keep-alive replies, so threads may reuse connections while their Set-Cookie headers
        // arrive concurrently.
        replies["/j/" + std::to_string(t)] = {
            Response("200 OK", "set", "Set-Cookie: " + cookie + "; Path=/j\r\n"),
            Ending::KeepAlive};
    }
    ScriptedServer server(replies);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // `t` is captured by value, since the loop variable changes before the thread may read it.
        threads.emplace_back([&server, t] {
            for (int i = 0; i < FetchesPerThread; ++i) {
                EXPECT_EQ(FetchPage(server.Url("/j/" + std::to_string(t)), 0, false), "set");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    FetchPage(server.Url("/j/see"), 0, false);
    // Requests() lists requests in arrival order, so back() is the /j/see request made after all
    // threads joined.
    const std::string last = server.Requests().back();
    for (const char* cookie : {"t0=0", "t1=1", "t2=2"}) {
        EXPECT_THAT(last, HasSubstr(cookie));
    }
}

// One PageFetcher for two fetches. LastNewConnections tells how many connections the latest Fetch
// opened: 1, then 0. The server counts a single connection in all.
TEST(ConnectionTest, ReusedHandleKeepsTheConnection) {
    // No "Connection: close" here, so the server keeps the connection open after each reply.
    const Reply keep{Response("200 OK", "page"), Ending::KeepAlive};
    ScriptedServer server({{"/a", keep}, {"/b", keep}});
    PageFetcher fetcher;
    EXPECT_EQ(fetcher.Fetch(server.Url("/a"), 0, false), "page");
    EXPECT_EQ(fetcher.LastNewConnections(), 1);
    EXPECT_EQ(fetcher.Fetch(server.Url("/b"), 0, false), "page");
    EXPECT_EQ(fetcher.LastNewConnections(), 0);
    EXPECT_EQ(server.Connections(), 1);
}

// A page and the begin and end markers whose blocks CountMarkedBlocks counts in it.
struct CountCase {
    std::string name;
    std::string page;
    std::string begin;
    std::string end;
    int expected;
};

void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.name;
}

class CountTest : public testing::TestWithParam<CountCase> {};

TEST_P(CountTest, CountsBlocks) {
    const CountCase& c = GetParam();
    ScriptedServer server({{"/p", Page(c.page)}});
    // The page is fetched from the loopback server before its blocks are counted.
    EXPECT_EQ(CountMarkedBlocks(server.Url("/p"), c.begin, c.end), c.expected);
}

// Markers match regardless of ASCII letter case. In "|a|b|" the middle "|" ends one block and
// begins the next, giving 2. A begin marker with no end after it is not counted, and an empty
// marker gives 0. The GBK marker finds nothing in the UTF-8 page, so the page is searched without
// conversion to GBK.
const CountCase CountCases[] = {
    {"ThreeBlocks", "<b>1</b> <b>2</b> <b>3</b>", "<b>", "</b>", 3},
    {"LastBeginWithoutEnd", "<b>1</b> <b>2</b> <b>3", "<b>", "</b>", 2},
    {"MarkersFoldCase", "<B>1</B> <b>2</b>", "<b>", "</b>", 2},
    {"EndMarkerStartsNextBlock", "|a|b|", "|", "|", 2},
    {"EmptyBegin", "<b>1</b>", "", "</b>", 0},
    {"EmptyEnd", "<b>1</b>", "<b>", "", 0},
    {"GbkMarkerNotInUtf8Page", "<i>" + Utf8Chinese + "</i>", GbkChinese, "</i>", 0},
    {"EmptyPage", "", "<b>", "</b>", 0},
};

INSTANTIATE_TEST_SUITE_P(Pages, CountTest, testing::ValuesIn(CountCases),
                         [](const auto& info) { return info.param.name; });

// The conversion every fetched page and every page read by `try` goes through, byte runs that
// the in-place removal moves around included.
TEST(PageTextTest, RemovesCrLfPairsOnceAndKeepsLoneBreaks) {
    // Each CR LF pair is removed once, in one pass. In "\r\r\n\n" the middle pair goes, and the
    // "\r\n" this brings together is kept. In "xy\r\r\r\nz\r\n" both pairs go, leaving "xy\r\rz".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a\r\nb", "ab"},
        {"\r\n\r\n", ""},
        {"\r\r\n\n", "\r\n"},
        {"a\rb\nc\r", "a\rb\nc\r"},
        {"\n\r", "\n\r"},
        {"xy\r\r\r\nz\r\n", "xy\r\rz"},
    };
    for (const auto& [received, page] : cases) {
        EXPECT_EQ(PageText(received, 0), page) << received;
    }
    // With Utf8Charset, the UTF-8 bytes of 中 come back as the GBK bytes D6 D0, with the CR LF
    // removed as well. A cut-off UTF-8 sequence empties the whole text.
    EXPECT_EQ(PageText("\xE4\xB8\xAD\r\n", Utf8Charset), "\xD6\xD0");
    EXPECT_EQ(PageText("\xE4\xB8\r\n", Utf8Charset), "");
}

} // namespace
} // namespace tarvik
