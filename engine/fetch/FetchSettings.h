// How the fetches of one task reach the sites: politeness per host, retries of transient
// failures, the proxy, the user agent, the task's own request headers and whether its pages
// are loaded by the fetcher or rendered in the browser.
#pragma once

#include <string>
#include <vector>

namespace tarvik {

// A default FetchSettings is a plain fetch: no wait between requests, no limit per host, no
// retry, the environment's proxy variables and the fetcher's own user agent.
struct FetchSettings {
    // Least milliseconds between the starts of two requests to one host (0: none).
    int hostDelayMs = 0;
    // Requests in flight to one host at once (0: no limit).
    int hostMaxConnections = 0;
    // How often a transient failure is tried again.
    int retryCount = 0;
    // "scheme://[user:password@]host:port", or empty for the environment's proxy variables.
    // Holds credentials: never written to a log.
    std::string proxy;
    // Empty: "Internet Explorer 6.0".
    std::string userAgent;
    // Extra request header lines ("Name: value"), sent on every request.
    std::vector<std::string> headers;
    // The pages are rendered in the browser (PageRenderer) instead of fetched.
    bool render = false;
    // Rendering only: the page is ready as soon as it shows this text (engine text) in its
    // body's rendered text, where no script or style source appears; empty: when it has loaded
    // and the network has been quiet for 500 ms.
    std::string waitFor = {};
    // A cancellation also ends a transfer under way (within about a second), as a window that
    // waits for one page wants; otherwise it is looked at only between tries, and a task's worker
    // finishes the page it reads.
    bool cancelInTransfer = false;

    bool operator==(const FetchSettings&) const = default;
};

} // namespace tarvik
