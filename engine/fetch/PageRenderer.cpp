// A page rendered in a browser tab: navigation, the readiness wait and the document taken out.
#include "PageRenderer.h"

#include "CodePage.h"
#include "FetchFailure.h"
#include "HostGate.h"
#include "RequestUrl.h"
#include "RetryPolicy.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace tarvik {
namespace {

using Json = BrowserProcess::Json;
using Clock = BrowserProcess::Clock;

// The longest wait for an event before cancellation is looked at again.
constexpr auto CancelCheck = std::chrono::milliseconds(100);

constexpr const char* LeftTheWeb = "网页转到了非网页地址，浏览器不读取";

// The start of an expression on the tab's document: null when the tab has left the web for
// another scheme; `whole` gives the document as the extraction reads it: a copy without the
// contents of script, style and template elements, so that no marker matches in a script's
// source; `cut` cuts it at the body cap; `shown` is the text the page shows, as a person reads
// it (the body's rendered text, in which no script or style source appears).
const std::string DocumentTaker =
    "if (location.protocol !== 'http:' && location.protocol !== 'https:') return null; "
    "const whole = () => { const d = document.documentElement; if (!d) return ''; "
    "const copy = d.cloneNode(true); "
    "for (const e of copy.querySelectorAll('script, style, template')) { "
    "if (e.content) e.content.replaceChildren(); "
    "e.replaceChildren(); } return copy.outerHTML; }; "
    "const shown = () => { const b = document.body || document.documentElement; "
    "return b ? b.innerText : ''; }; "
    "const cut = h => h.length > " +
    std::to_string(MaxBodyBytes) + " ? h.slice(0, " + std::to_string(MaxBodyBytes) + ") : h;";

// The document now.
std::string DocumentExpression() {
    return "(() => { " + DocumentTaker + " return cut(whole()); })()";
}

// The document once the page shows text: at once when it does, else when a change of the
// document brings it (a promise on a MutationObserver, so that nothing is polled); false when
// it has not come within ms.
std::string WaitExpression(const std::string& text, std::chrono::milliseconds ms) {
    return "(() => { " + DocumentTaker + " const found = () => shown().includes(" +
           Json(text).dump() +
           ") ? cut(whole()) : undefined; const now = found(); if (now !== undefined) return now; "
           "return new Promise(done => { const seen = new MutationObserver(() => { "
           "const h = found(); if (h !== undefined) { seen.disconnect(); clearTimeout(timer); "
           "done(h); } }); const timer = setTimeout(() => { seen.disconnect(); done(false); }, " +
           std::to_string(std::max<std::int64_t>(0, ms.count())) +
           "); seen.observe(document, {childList: true, subtree: true, characterData: true, "
           "attributes: true}); }); })()";
}

// The blocked kinds of request: the tab pauses them and the browser's reader fails them.
Json BlockedResources() {
    Json patterns = Json::array();
    for (const char* type : {"Image", "Font", "Media"}) {
        patterns.push_back(
            {{"urlPattern", "*"}, {"resourceType", type}, {"requestStage", "Request"}});
    }
    return patterns;
}

// "Name: value" lines (engine texts) as the header object of the protocol.
Json HeaderObject(const std::vector<std::string>& lines) {
    Json headers = Json::object();
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string value = Gb18030ToUtf8(line.substr(colon + 1));
        value.erase(0, value.find_first_not_of(" \t"));
        headers[Gb18030ToUtf8(line.substr(0, colon))] = value;
    }
    return headers;
}

PageRenderer& ThreadRenderer() {
    thread_local PageRenderer renderer;
    return renderer;
}

} // namespace

std::string BrowserUrl(std::string_view url) {
    return RequestUrl(url, Utf8QueryCharset);
}

PageRenderer::PageRenderer(BrowserPool& pool) : m_pool(pool) {}

PageRenderer::~PageRenderer() {
    CloseTab();
}

FetchOutcome PageRenderer::Render(std::string_view url, const FetchSettings& settings,
                                  const std::function<bool()>& cancelled) {
    FetchOutcome outcome;
    if (!IsFetchable(url)) {
        return outcome;
    }
    const std::string target = BrowserUrl(url);
    const bool gated = settings.hostDelayMs > 0 || settings.hostMaxConnections > 0;
    const std::string host = gated ? HostGate::HostKey(target) : std::string();
    int restarts = 0;
    for (;;) {
        Attempt attempt;
        try {
            const auto pass = HostGate::Process().Enter(host, settings.hostDelayMs,
                                                        settings.hostMaxConnections, cancelled);
            if (!pass) {
                outcome.cancelled = true;
                return outcome;
            }
            attempt = Load(target, settings, cancelled);
        } catch (const BrowserFailure& failure) {
            CloseTab();
            if (failure.Which() == BrowserFailure::Kind::Hung && BrowserAnswers()) {
                // Only the tab was stuck, in the page's own script: the page fails, the
                // browser and the other tabs go on.
                attempt.failed = true;
                attempt.reason = "网页脚本无响应（浏览器渲染）";
            } else {
                // The browser or the tab failed, not the page: a fresh one tries it again.
                if (failure.Which() == BrowserFailure::Kind::Gone ||
                    failure.Which() == BrowserFailure::Kind::Hung) {
                    m_pool.Replace(m_browser);
                    m_browser.reset();
                }
                if (++restarts <= MaxBrowserRestarts) {
                    continue;
                }
                attempt.failed = true;
                attempt.reason = std::string("浏览器渲染失败（") + failure.what() + "）";
            }
        }
        ++outcome.tries;
        if (attempt.cancelled) {
            outcome.cancelled = true;
            return outcome;
        }
        outcome.text = PageText(std::move(attempt.html), Utf8Charset);
        if (!attempt.failed) {
            return outcome;
        }
        if (!attempt.transient || outcome.tries > settings.retryCount) {
            outcome.failed = true;
            outcome.reason = attempt.reason;
            return outcome;
        }
        if (!RetryPolicy::Pause(RetryPolicy::Backoff(outcome.tries), cancelled)) {
            outcome.cancelled = true;
            return outcome;
        }
    }
}

PageRenderer::Attempt PageRenderer::Load(const std::string& url, const FetchSettings& settings,
                                         const std::function<bool()>& cancelled) {
    Prepare(settings);
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_caps.pageMs);
    while (m_browser->NextEvent(m_session, Clock::now())) {
        // events of the page before
    }
    Attempt attempt;
    Json navigation;
    try {
        navigation = Call("Page.navigate", {{"url", url}});
    } catch (const BrowserFailure& failure) {
        if (failure.Which() != BrowserFailure::Kind::Refused) {
            throw;
        }
        attempt.failed = true;
        attempt.reason = std::string("浏览器无法打开此地址（") + failure.what() + "）";
        return attempt;
    }
    if (const std::string error = navigation.value("errorText", std::string()); !error.empty()) {
        attempt.failed = true;
        attempt.transient = RetryPolicy::IsTransientBrowserError(error);
        attempt.reason = FetchFailure::ForBrowserError(error);
        return attempt;
    }
    if (navigation.value("isDownload", false)) {
        attempt.failed = true;
        attempt.reason = "网页是下载文件，浏览器不下载";
        return attempt;
    }
    const std::string loader = navigation.value("loaderId", std::string());
    const std::string frame = navigation.value("frameId", std::string());
    const std::string waitFor = Gb18030ToUtf8(settings.waitFor);
    const bool waiting = !waitFor.empty();
    // The wait_for search running in the tab's document, whose answer counts; 0: none runs. A
    // new one starts on every document of the frame (a navigation ends the one before).
    std::int64_t search = 0;
    const auto startSearch = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        search = m_browser->Post("Runtime.evaluate",
                                 {{"expression", WaitExpression(waitFor, left)},
                                  {"awaitPromise", true},
                                  {"returnByValue", true}},
                                 m_session);
    };
    if (waiting && loader.empty()) {
        startSearch(); // the same document, scrolled to another place
    }
    bool loaded = false;
    long status = 0;
    // Requests of the page not yet finished, and when the last one began or ended.
    std::set<std::string> inFlight;
    auto lastActivity = Clock::now();
    for (;;) {
        if (cancelled && cancelled()) {
            m_browser->Send("Page.stopLoading", Json::object(), m_session);
            attempt.cancelled = true;
            return attempt;
        }
        const auto now = Clock::now();
        const auto quietFrom = lastActivity + std::chrono::milliseconds(NetworkQuietMs);
        if (!waiting && loaded && inFlight.empty() && now >= quietFrom) {
            attempt = Take();
            break;
        }
        if (now >= deadline) {
            if (search != 0) {
                // A search that never answered: the page's script may hold the tab, which the
                // next page must not find stuck (a stuck tab fails as Hung here).
                Call("Runtime.evaluate", {{"expression", "0"}});
            }
            m_browser->Send("Page.stopLoading", Json::object(), m_session);
            attempt.failed = true;
            attempt.reason =
                "网页在 " + std::to_string(m_caps.pageMs / 1000) + " 秒内未加载完成（浏览器渲染）";
            return attempt;
        }
        auto wake = std::min(deadline, now + CancelCheck);
        if (!waiting && loaded && inFlight.empty()) {
            wake = std::min(wake, quietFrom);
        }
        const std::optional<Json> event = m_browser->NextEvent(m_session, wake);
        if (!event) {
            if (!m_browser->Alive()) {
                throw BrowserFailure(BrowserFailure::Kind::Gone, "浏览器已退出");
            }
            continue;
        }
        if (const auto id = event->find("id"); id != event->end()) {
            if (search == 0 || *id != search) {
                continue; // the answer to a search of a document before
            }
            search = 0;
            // An error: the document went away under the search, whose successor starts
            // with the next document. false: the search's own time ran out.
            const Json result = event->value("result", Json::object());
            if (event->contains("error") || result.contains("exceptionDetails")) {
                continue;
            }
            const Json html = result.value("result", Json::object()).value("value", Json());
            if (html.is_string()) {
                attempt.html = html.get<std::string>();
                break;
            }
            if (html.is_null()) {
                attempt.failed = true;
                attempt.reason = LeftTheWeb;
                break;
            }
            continue;
        }
        const std::string method = event->value("method", std::string());
        const Json params = event->value("params", Json::object());
        const std::string request = params.value("requestId", std::string());
        if (method == "Network.requestWillBeSent") {
            inFlight.insert(request);
            lastActivity = Clock::now();
        } else if (method == "Network.loadingFinished" || method == "Network.loadingFailed") {
            inFlight.erase(request);
            lastActivity = Clock::now();
        } else if (method == "Page.lifecycleEvent") {
            const std::string name = params.value("name", std::string());
            if (name == "load" &&
                (loader.empty() || params.value("loaderId", std::string()) == loader)) {
                loaded = true;
            } else if (name == "init" && waiting &&
                       params.value("frameId", std::string()) == frame) {
                startSearch(); // a new document of the frame
            }
        } else if (method == "Page.frameStoppedLoading" && status != 0 &&
                   params.value("frameId", std::string()) == frame) {
            loaded = true; // a page that went on to a download, or stopped, has no load event
        } else if (method == "Network.responseReceived" && !loader.empty() && request == loader) {
            status = params.value("response", Json::object()).value("status", 0L);
        } else if (method == "Inspector.targetCrashed" || method == "Target.detachedFromTarget") {
            throw BrowserFailure(BrowserFailure::Kind::TabLost, "网页进程崩溃");
        }
    }
    if (!attempt.failed && status >= 400) {
        attempt.failed = true;
        attempt.transient = RetryPolicy::IsTransientStatus(status);
        attempt.reason = FetchFailure::ForStatus(status);
    }
    return attempt;
}

PageRenderer::Attempt PageRenderer::Take() {
    Attempt attempt;
    const Json html = Call("Runtime.evaluate", {{"expression", DocumentExpression()},
                                                {"returnByValue", true}})["result"]
                          .value("value", Json());
    if (html.is_string()) {
        attempt.html = html.get<std::string>();
    } else {
        attempt.failed = true;
        attempt.reason = LeftTheWeb;
    }
    return attempt;
}

void PageRenderer::Prepare(const FetchSettings& settings) {
    m_caps = m_pool.Caps();
    std::shared_ptr<BrowserProcess> browser = m_pool.Acquire(settings.proxy);
    if (browser != m_browser || m_session.empty()) {
        CloseTab();
        m_browser = std::move(browser);
        OpenTab();
    }
    const std::string agent =
        settings.userAgent.empty() ? m_browser->UserAgent() : settings.userAgent;
    if (!m_applied || m_applied->first != settings.headers || m_applied->second != agent) {
        Call("Network.setExtraHTTPHeaders", {{"headers", HeaderObject(settings.headers)}});
        Call("Network.setUserAgentOverride", {{"userAgent", agent}});
        m_applied.emplace(settings.headers, agent);
    }
}

void PageRenderer::OpenTab() {
    m_target =
        m_browser->Call("Target.createTarget", {{"url", "about:blank"}}, {}, m_caps.commandMs)
            .value("targetId", std::string());
    m_session = m_browser
                    ->Call("Target.attachToTarget", {{"targetId", m_target}, {"flatten", true}}, {},
                           m_caps.commandMs)
                    .value("sessionId", std::string());
    m_browser->Listen(m_session);
    m_applied.reset();
    Call("Page.enable", Json::object());
    Call("Page.setLifecycleEventsEnabled", {{"enabled", true}});
    Call("Network.enable", Json::object());
    // Every page is loaded from its site, as the fetcher loads it: a page the seeding counted
    // or an earlier run of a long-lived process saw is not taken from the browser's cache.
    Call("Network.setCacheDisabled", {{"cacheDisabled", true}});
    Call("Fetch.enable", {{"patterns", BlockedResources()}});
}

void PageRenderer::CloseTab() {
    if (m_browser && !m_session.empty()) {
        m_browser->Forget(m_session);
        if (m_browser->Alive()) {
            m_browser->Send("Target.closeTarget", {{"targetId", m_target}}, {});
        }
    }
    m_session.clear();
    m_target.clear();
    m_applied.reset();
}

bool PageRenderer::BrowserAnswers() {
    try {
        return m_browser &&
               (m_browser->Call("Browser.getVersion", Json::object(), {}, m_caps.commandMs), true);
    } catch (const BrowserFailure&) {
        return false;
    }
}

Json PageRenderer::Call(std::string_view method, Json params) {
    return m_browser->Call(method, std::move(params), m_session, m_caps.commandMs);
}

FetchOutcome RenderPage(std::string_view url, const FetchSettings& settings,
                        const std::function<bool()>& cancelled) {
    return ThreadRenderer().Render(url, settings, cancelled);
}

} // namespace tarvik
