// The page fetcher on libcurl: one GET per call on a reused handle, the final response's
// header block and body collected, converted and stripped of CR LF pairs.
#include "PageFetcher.h"

#include "CodePage.h"
#include "CookieJar.h"
#include "CurlGlobal.h"
#include "FetchFailure.h"
#include "HostGate.h"
#include "PageCharset.h"
#include "PageRenderer.h"
#include "RequestUrl.h"
#include "ResponseBuffer.h"
#include "RetryPolicy.h"
#include "TextSearch.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace tarvik {
namespace {

constexpr char UserAgent[] = "Internet Explorer 6.0";
// Schemes allowed for the address and for every redirect: a link cut from a page must never
// reach a local file or another protocol.
constexpr char WebSchemes[] = "http,https";
// Below one byte per second counts as receiving nothing.
constexpr long StallBytesPerSecond = 1;

bool HasWebScheme(std::string_view url) {
    return FindTextFrom("http://", url, 1) == 1 || FindTextFrom("https://", url, 1) == 1;
}

// Removes every CR LF pair in one left-to-right pass, in place; a lone CR or LF stays, and a
// pair that the removal brings together ("\r\r\n\n") is not looked at again.
void RemoveCrLfPairsIn(std::string& text) {
    char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t kept = 0;
    std::size_t read = 0;
    while (read < size) {
        const void* cr = std::memchr(data + read, '\r', size - read);
        const std::size_t at =
            cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : size;
        const bool pair = at + 1 < size && data[at + 1] == '\n';
        // Everything before a pair, or up to and with a lone CR, stays.
        const std::size_t end = pair ? at : std::min(at + 1, size);
        std::memmove(data + kept, data + read, end - read);
        kept += end - read;
        read = pair ? at + 2 : end;
    }
    text.resize(kept);
}

// libcurl's progress callback: a nonzero answer ends the transfer with
// CURLE_ABORTED_BY_CALLBACK. It is called about once a second while nothing arrives.
int OnProgress(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* check = static_cast<const std::function<bool()>*>(cancelled);
    return check != nullptr && *check && (*check)() ? 1 : 0;
}

PageFetcher& ThreadFetcher() {
    thread_local PageFetcher fetcher;
    return fetcher;
}

} // namespace

int CountBlocks(std::string_view page, std::string_view begin, std::string_view end) {
    int count = 0;
    int pos = 0;
    while (true) {
        const int found = FindTextFrom(begin, page, pos);
        if (found == 0) {
            return count;
        }
        const int stop = FindTextFrom(end, page, found + static_cast<int>(begin.size()));
        if (stop == 0) {
            return count;
        }
        ++count;
        pos = stop;
    }
}

std::string_view ReadCharset(int charset) {
    return charset == Utf8Charset ? Utf8QueryCharset : EngineQueryCharset;
}

std::string_view OwnQueryCharset(int charset) {
    return charset == Utf8Charset || charset == AutoCharset ? Utf8QueryCharset : EngineQueryCharset;
}

bool IsFetchable(std::string_view url) {
    return FindTextFrom(MakerDomain, url, 0) == 0 && HasWebScheme(url);
}

PageFetcher::PageFetcher(const FetchCaps& caps)
    : m_handle((InitCurl(), curl_easy_init())), m_maxBodyBytes(caps.maxBodyBytes) {
    curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_handle, CURLOPT_SHARE, SharedDns());
    curl_easy_setopt(m_handle, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, WebSchemes);
    curl_easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS_STR, WebSchemes);
    curl_easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_handle, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(m_handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(m_handle, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(m_handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT, caps.connectTimeoutSeconds);
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, StallBytesPerSecond);
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_TIME, caps.stallSeconds);
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &ResponseBuffer::OnHeader);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &ResponseBuffer::OnBody);
    curl_easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
}

PageFetcher::~PageFetcher() {
    curl_easy_cleanup(m_handle);
    curl_slist_free_all(m_headerList);
}

// One request and what came back.
struct PageFetcher::Attempt {
    CURLcode result = CURLE_OK;
    long status = 0;
    // The header block of the last response arrived in full: a failure after that only
    // ends the body.
    bool opened = false;
    std::string headers;
    std::string body;
    std::string contentType;
    std::string retryAfter;

    // The page as a plain fetch returns it; the header block goes into headers as received,
    // and readAs gets the charset the page was read in.
    std::string Text(int charset, bool withHeaders, std::string& headersOut, std::string& readAs) {
        readAs = ReadCharset(charset);
        if (!opened) {
            return {};
        }
        headersOut = withHeaders ? headers : std::move(headers);
        if (charset == AutoCharset) {
            readAs = PageCharset::Detect(body, contentType);
            body = PageCharset::ToGbk(std::move(body), readAs);
            charset = 0;
        }
        return PageText(withHeaders ? std::move(headers) + body : std::move(body), charset);
    }
};

std::string PageFetcher::Fetch(std::string_view url, int charset, bool withHeaders) {
    return Get(url, charset, withHeaders, FetchSettings()).text;
}

FetchOutcome PageFetcher::Get(std::string_view url, int charset, bool withHeaders,
                              const FetchSettings& settings, const std::function<bool()>& cancelled,
                              std::string_view queryCharset) {
    FetchOutcome outcome;
    if (!IsFetchable(url)) {
        return outcome;
    }
    Apply(settings);
    const std::string target =
        RequestUrl(url, queryCharset.empty() ? OwnQueryCharset(charset) : queryCharset);
    const bool gated = settings.hostDelayMs > 0 || settings.hostMaxConnections > 0;
    const std::string host = gated ? HostGate::HostKey(target) : std::string();
    for (;;) {
        ++outcome.tries;
        Attempt attempt;
        {
            const auto pass = HostGate::Process().Enter(host, settings.hostDelayMs,
                                                        settings.hostMaxConnections, cancelled);
            if (!pass) {
                outcome.cancelled = true;
                return outcome;
            }
            attempt = Perform(target, settings.cancelInTransfer ? &cancelled : nullptr);
        }
        if (attempt.result == CURLE_ABORTED_BY_CALLBACK) {
            outcome.cancelled = true;
            return outcome;
        }
        const bool statusFailed = attempt.opened && RetryPolicy::IsTransientStatus(attempt.status);
        const bool transferFailed =
            attempt.result != CURLE_OK &&
            (!attempt.opened || RetryPolicy::IsTransientError(attempt.result));
        if (!statusFailed && !transferFailed) {
            outcome.text = attempt.Text(charset, withHeaders, outcome.headers, outcome.charset);
            return outcome;
        }
        const bool transient = statusFailed || RetryPolicy::IsTransientError(attempt.result);
        if (!transient || outcome.tries > settings.retryCount) {
            outcome.failed = true;
            outcome.reason = statusFailed ? FetchFailure::ForStatus(attempt.status)
                                          : FetchFailure::ForError(attempt.result);
            outcome.text = attempt.Text(charset, withHeaders, outcome.headers, outcome.charset);
            return outcome;
        }
        std::optional<std::chrono::milliseconds> pause;
        if (statusFailed) {
            pause = RetryPolicy::RetryAfter(attempt.retryAfter, std::time(nullptr));
        }
        if (!RetryPolicy::Pause(pause.value_or(RetryPolicy::Backoff(outcome.tries)), cancelled)) {
            outcome.cancelled = true;
            return outcome;
        }
    }
}

PageFetcher::Attempt PageFetcher::Perform(const std::string& url,
                                          const std::function<bool()>* cancelled) {
    ResponseBuffer response(m_maxBodyBytes);
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    // The callback costs a call per chunk read, so it is only on while a cancellation may come.
    curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, cancelled != nullptr ? 0L : 1L);
    curl_easy_setopt(m_handle, CURLOPT_XFERINFODATA, cancelled);
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &response);
    CookieJar& jar = CookieJar::Process();
    const CookieJar::Cookies fed = jar.FeedTo(m_handle);
    Attempt attempt;
    attempt.result = curl_easy_perform(m_handle);
    jar.MergeFrom(m_handle, fed);

    long redirects = 0;
    curl_easy_getinfo(m_handle, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &attempt.status);
    if (attempt.result == CURLE_OK && response.CompletedBlocks() != redirects + 1) {
        attempt.result = CURLE_GOT_NOTHING; // no complete response: nothing usable came
    }
    attempt.opened =
        attempt.result != CURLE_TOO_MANY_REDIRECTS && response.CompletedBlocks() == redirects + 1;
    attempt.contentType = response.HeaderValue("Content-Type");
    attempt.retryAfter = response.HeaderValue("Retry-After");
    attempt.headers = response.TakeHeaders();
    attempt.body = response.TakeBody();
    return attempt;
}

void PageFetcher::Apply(const FetchSettings& settings) {
    if (settings == m_applied) {
        return;
    }
    curl_easy_setopt(m_handle, CURLOPT_USERAGENT,
                     settings.userAgent.empty() ? UserAgent : settings.userAgent.c_str());
    // No proxy of its own: libcurl reads the environment's proxy variables.
    curl_easy_setopt(m_handle, CURLOPT_PROXY,
                     settings.proxy.empty() ? nullptr : settings.proxy.c_str());
    curl_slist* list = nullptr;
    for (const std::string& line : settings.headers) {
        list = curl_slist_append(list, line.c_str());
    }
    curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, list);
    curl_slist_free_all(m_headerList);
    m_headerList = list;
    m_applied = settings;
}

int PageFetcher::CountMarkedBlocks(std::string_view url, std::string_view begin,
                                   std::string_view end, const FetchSettings& settings,
                                   const std::function<bool()>& cancelled) {
    return CountBlocks(Get(url, 0, false, settings, cancelled).text, begin, end);
}

long PageFetcher::LastNewConnections() const {
    long connections = 0;
    curl_easy_getinfo(m_handle, CURLINFO_NUM_CONNECTS, &connections);
    return connections;
}

std::string PageText(std::string received, int charset, std::string_view contentType) {
    if (charset == Utf8Charset) {
        received = Utf8ToGb18030Strict(received);
    } else if (charset == AutoCharset) {
        const std::string detected = PageCharset::Detect(received, contentType);
        received = PageCharset::ToGbk(std::move(received), detected);
    }
    RemoveCrLfPairsIn(received);
    return received;
}

std::string FetchPage(std::string_view url, int charset, bool withHeaders) {
    return ThreadFetcher().Fetch(url, charset, withHeaders);
}

FetchOutcome FetchPage(std::string_view url, int charset, bool withHeaders,
                       const FetchSettings& settings, const std::function<bool()>& cancelled,
                       std::string_view queryCharset) {
    if (settings.render) {
        // The browser is given the address as it would send it from a page.
        return RenderPage(
            RequestUrl(url, queryCharset.empty() ? OwnQueryCharset(charset) : queryCharset),
            settings, cancelled);
    }
    return ThreadFetcher().Get(url, charset, withHeaders, settings, cancelled, queryCharset);
}

int CountMarkedBlocks(std::string_view url, std::string_view begin, std::string_view end,
                      const FetchSettings& settings, const std::function<bool()>& cancelled) {
    if (settings.render) {
        return CountBlocks(RenderPage(url, settings, cancelled).text, begin, end);
    }
    return ThreadFetcher().CountMarkedBlocks(url, begin, end, settings, cancelled);
}

} // namespace tarvik
