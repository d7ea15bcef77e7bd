// The process-wide cookie jar, fed to a handle before each transfer and merged back after it.
#include "CookieJar.h"

#include <string_view>

namespace tarvik {
namespace {

constexpr std::string_view HttpOnlyPrefix = "#HttpOnly_";

// Field n (0-based) of a tab-separated cookie line, or an empty view.
std::string_view Field(std::string_view line, int n) {
    for (; n > 0; --n) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return {};
        }
        line.remove_prefix(tab + 1);
    }
    return line.substr(0, line.find('\t'));
}

// A cookie is the same cookie when domain, path and name agree (libcurl's one-line form:
// domain, subdomains flag, path, secure flag, expiry, name, value).
std::string CookieKey(std::string_view line) {
    std::string_view domain = Field(line, 0);
    if (domain.starts_with(HttpOnlyPrefix)) {
        domain.remove_prefix(HttpOnlyPrefix.size());
    }
    std::string key(domain);
    key += '\t';
    key += Field(line, 2);
    key += '\t';
    key += Field(line, 5);
    return key;
}

CookieJar::Cookies CookiesOf(CURL* handle) {
    CookieJar::Cookies cookies;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &list) != CURLE_OK) {
        return cookies;
    }
    for (const curl_slist* item = list; item != nullptr; item = item->next) {
        cookies[CookieKey(item->data)] = item->data;
    }
    curl_slist_free_all(list);
    return cookies;
}

} // namespace

CookieJar& CookieJar::Process() {
    static CookieJar jar;
    return jar;
}

CookieJar::Cookies CookieJar::FeedTo(CURL* handle) {
    Cookies fed;
    {
        std::lock_guard lock(m_mutex);
        fed = m_cookies;
    }
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, "ALL");
    for (const auto& [key, line] : fed) {
        curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());
    }
    return fed;
}

void CookieJar::MergeFrom(CURL* handle, const Cookies& fed) {
    const Cookies after = CookiesOf(handle);
    std::lock_guard lock(m_mutex);
    for (const auto& [key, line] : after) {
        const auto before = fed.find(key);
        if (before == fed.end() || before->second != line) {
            m_cookies[key] = line;
        }
    }
    for (const auto& [key, line] : fed) {
        const auto now = m_cookies.find(key);
        if (!after.contains(key) && now != m_cookies.end() && now->second == line) {
            m_cookies.erase(now);
        }
    }
}

} // namespace tarvik
