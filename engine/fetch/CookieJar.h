// The process's cookies: one jar that every fetcher of every thread reads and updates, as the
// system's HTTP client keeps cookies per process.
#pragma once

#include <curl/curl.h>

#include <map>
#include <mutex>
#include <string>

namespace tarvik {

class CookieJar final {
public:
    // Cookies in libcurl's one-line form, keyed by domain, path and name.
    using Cookies = std::map<std::string, std::string>;

    static CookieJar& Process();

    // Replaces the handle's cookies with the jar's and returns what was handed over.
    Cookies FeedTo(CURL* handle);

    // Takes back what one transfer changed: cookies it set or altered, and cookies it dropped
    // (expired or deleted by the site) that no other thread has changed meanwhile.
    void MergeFrom(CURL* handle, const Cookies& fed);

private:
    std::mutex m_mutex;
    Cookies m_cookies;
};

} // namespace tarvik
