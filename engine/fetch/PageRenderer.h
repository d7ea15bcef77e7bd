// Loading a page in a tab of the process's headless browser: the document as its scripts left
// it, taken when the page has loaded and the network has been quiet, or as soon as a given text
// appears, and returned in the engine's code page like a fetched page.
#pragma once

#include "BrowserPool.h"
#include "FetchSettings.h"
#include "PageFetcher.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// One tab, opened on first use and kept from page to page; it belongs to one thread at a time.
class PageRenderer final {
public:
    explicit PageRenderer(BrowserPool& pool = BrowserPool::Process());
    // Closes the tab.
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // The rendered document of url (document.documentElement.outerHTML with the contents of its
    // script, style and template elements left out) in GBK, CR LF pairs removed, under settings
    // as the fetcher takes them (host gate, retries of transient failures, proxy, user agent,
    // headers) and settings.waitFor, which is looked for in the text the page shows (the body's
    // rendered text), never in script or style source. A page not ready within the pool's page
    // cap, or whose browser failed more than MaxBrowserRestarts times, is failed.
    FetchOutcome Render(std::string_view url, const FetchSettings& settings,
                        const std::function<bool()>& cancelled = {});

private:
    // One try of a page.
    struct Attempt {
        std::string html; // UTF-8
        bool failed = false;
        bool transient = false;
        bool cancelled = false;
        std::string reason;
    };

    // Throws BrowserFailure when the browser or the tab, not the page, failed.
    Attempt Load(const std::string& url, const FetchSettings& settings,
                 const std::function<bool()>& cancelled);
    // The page's state once it counts as ready: the document, or why it is none.
    Attempt Take();
    // A tab on the pool's running browser, its headers and user agent as settings say.
    void Prepare(const FetchSettings& settings);
    void OpenTab();
    void CloseTab();
    // The browser itself answers a command in time.
    bool BrowserAnswers();
    BrowserProcess::Json Call(std::string_view method, BrowserProcess::Json params);

    BrowserPool& m_pool;
    RenderCaps m_caps;
    std::shared_ptr<BrowserProcess> m_browser;
    std::string m_target;
    std::string m_session;
    // The header lines and user agent the tab was given last.
    std::optional<std::pair<std::vector<std::string>, std::string>> m_applied;
};

// A web address as the browser takes it (RequestUrl, the query in UTF-8): the fragment dropped,
// bytes outside ASCII and blanks percent-encoded.
std::string BrowserUrl(std::string_view url);

// The same through a renderer of the calling thread's own.
FetchOutcome RenderPage(std::string_view url, const FetchSettings& settings,
                        const std::function<bool()>& cancelled);

} // namespace tarvik
