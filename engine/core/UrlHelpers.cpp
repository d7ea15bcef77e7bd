// Making links absolute against the address of the page they stand on. Against an http or https
// page a link resolves as a browser resolves it (RFC 3986 section 5 with the browsers' leniency
// about blanks, backslashes and the scheme's letter case); against anything else the old text
// rules apply, with their fixed threshold of position 10, which skips "http://" and the first
// two characters of the host.
#include "UrlHelpers.h"

#include "CodePage.h"
#include "HtmlEntities.h"
#include "TextSearch.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarvik {

namespace {

// 0-based index of position 10, where the search for the path's slashes begins.
constexpr std::size_t PathSearchFrom = 9;
// 0-based index of position 11, the lowest a parent directory's slash is looked for at first.
constexpr std::size_t LowestParentSlash = 10;
constexpr std::string_view ParentDir = "/../";
constexpr std::string_view SchemeEnd = "://";

// The start of the host: just after the first "://", or the text's start without one.
std::size_t HostStart(std::string_view url) {
    const std::size_t schemeEnd = url.find(SchemeEnd);
    return schemeEnd == std::string_view::npos ? 0 : schemeEnd + SchemeEnd.size();
}

// Going back from index at, the index just after the nearest "/" above index floor; floor (or
// at, when it is not above floor) when there is none.
std::size_t AfterSlashBefore(const std::string& url, std::size_t at, std::size_t floor) {
    std::size_t k = at;
    while (k > floor && url[k - 1] != '/') {
        --k;
    }
    return k;
}

// The directory of url, with its last "/", appended to out.
void AppendUrlDirectory(std::string& out, std::string_view url) {
    const std::size_t slash = url.rfind('/');
    if (slash != std::string_view::npos && slash >= PathSearchFrom) {
        out.append(url.substr(0, slash + 1));
    } else {
        out.append(url);
        out.push_back('/');
    }
}

std::string_view SiteRootOf(std::string_view url) {
    return url.substr(0, url.find('/', PathSearchFrom));
}

// Each "/../" takes the directory before it along. The next search resumes where the last
// "/../" stood, so one that the splice moves in front of it stays. Without a "/" from position 11
// on, the directory's "/" is looked for back to the host (a host of one or two letters); a "/../"
// with no directory before it, which would climb above the site's root, loses its "/.." and
// keeps its last "/".
void CollapseParentDirsIn(std::string& url) {
    for (int n = FindTextFrom(ParentDir, url, PathSearchFrom + 1); n != 0;
         n = FindTextFrom(ParentDir, url, n)) {
        const auto at = static_cast<std::size_t>(n - 1);
        std::size_t k = AfterSlashBefore(url, at, LowestParentSlash);
        if (k <= LowestParentSlash) {
            const std::size_t hostStart = HostStart(url);
            k = AfterSlashBefore(url, k, hostStart);
            if (k <= hostStart) {
                url.erase(at, ParentDir.size() - 1);
                continue;
            }
        }
        url.erase(k, at + ParentDir.size() - k); // keep the directory's "/"
    }
}

// The old rules: a link holding "http://" is taken as it is, one beginning with "/" goes after
// the site's root, any other after the base's directory.
void ResolveByText(std::string_view link, std::string_view base, std::string& out) {
    if (link.find("http://") == std::string_view::npos) {
        if (!link.empty() && link.front() == '/') {
            out.append(SiteRootOf(base));
        } else {
            AppendUrlDirectory(out, base);
        }
    }
    out.append(link);
    CollapseParentDirsIn(out);
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme of text, lower-cased, when it begins with one ("name:"); empty otherwise.
std::string SchemeOf(std::string_view text) {
    if (text.empty() || !IsAsciiLetter(text.front())) {
        return {};
    }
    std::size_t end = 1;
    while (end < text.size() && IsSchemeChar(text[end])) {
        ++end;
    }
    if (end >= text.size() || text[end] != ':') {
        return {};
    }
    std::string scheme(text.substr(0, end));
    for (char& c : scheme) {
        c = AsciiLower(c);
    }
    return scheme;
}

bool IsWebScheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

// A reference split into its parts: path up to "?" or "#", query with its "?", fragment with
// its "#" (each empty when absent).
struct Reference {
    std::string_view path;
    std::string_view query;
    std::string_view fragment;
    bool hasQuery = false;
};

Reference SplitReference(std::string_view text) {
    Reference ref;
    const std::size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
        ref.fragment = text.substr(hash);
        text = text.substr(0, hash);
    }
    const std::size_t question = text.find('?');
    if (question != std::string_view::npos) {
        ref.query = text.substr(question);
        ref.hasQuery = true;
        text = text.substr(0, question);
    }
    ref.path = text;
    return ref;
}

// An http or https address split into scheme (lower case), authority, path, query, fragment.
struct WebUrl {
    std::string scheme;
    std::string_view authority;
    Reference rest;
};

// "scheme://authority/path?query#fragment"; nothing when url has no http or https scheme
// followed by "//".
bool SplitWebUrl(std::string_view url, WebUrl& parts) {
    parts.scheme = SchemeOf(url);
    if (!IsWebScheme(parts.scheme)) {
        return false;
    }
    std::string_view rest = url.substr(parts.scheme.size() + 1);
    if (!rest.starts_with("//")) {
        return false;
    }
    rest.remove_prefix(2);
    const std::size_t end = rest.find_first_of("/?#");
    parts.authority = rest.substr(0, end);
    parts.rest =
        SplitReference(end == std::string_view::npos ? std::string_view() : rest.substr(end));
    return true;
}

// The blanks and controls a browser trims from both ends of a link (bytes up to the space).
bool IsTrimmed(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// The link as the page's attribute gives it to the browser, and as the browser then reads it:
// references decoded, blanks and controls trimmed at both ends, tabs and line breaks inside
// dropped.
std::string CleanLink(std::string_view link) {
    const std::string decoded = link.find('&') == std::string_view::npos
                                    ? std::string(link)
                                    : DecodeHtmlEntities(link, ReferencePlace::Attribute);
    std::string_view text = decoded;
    while (!text.empty() && IsTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    std::string cleaned;
    cleaned.reserve(text.size());
    for (const char c : text) {
        if (c != '\t' && c != '\n' && c != '\r') {
            cleaned.push_back(c);
        }
    }
    return cleaned;
}

// Backslashes before the query or fragment become slashes, as in an http address.
void SlashesForBackslashes(std::string& link) {
    for (char& c : link) {
        if (c == '?' || c == '#') {
            return;
        }
        if (c == '\\') {
            c = '/';
        }
    }
}

// RFC 3986 section 5.2.4: "." and ".." segments removed; ".." above the root stays at the root.
void AppendWithoutDotSegments(std::string& out, std::string_view path) {
    const std::size_t root = out.size();
    while (!path.empty()) {
        if (path.starts_with("../")) {
            path.remove_prefix(3);
        } else if (path.starts_with("./")) {
            path.remove_prefix(2);
        } else if (path.starts_with("/./")) {
            path.remove_prefix(2);
        } else if (path == "/.") {
            path = "/";
        } else if (path.starts_with("/../") || path == "/..") {
            path = path.size() == 3 ? std::string_view("/") : path.substr(3);
            const std::size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos || slash < root ? root : slash);
        } else if (path == "." || path == "..") {
            path = {};
        } else {
            const std::size_t next = path.find('/', 1);
            out.append(path.substr(0, next));
            path = next == std::string_view::npos ? std::string_view() : path.substr(next);
        }
    }
}

// scheme "://" authority, then a path made absolute (at least "/"), query and fragment.
void AppendAbsolute(std::string& out, std::string_view scheme, std::string_view authority,
                    std::string_view path, std::string_view query, std::string_view fragment) {
    out.append(scheme);
    out.append("://");
    out.append(authority);
    if (path.empty() || path.front() != '/') {
        AppendWithoutDotSegments(out, "/" + std::string(path));
    } else {
        AppendWithoutDotSegments(out, path);
    }
    out.append(query);
    out.append(fragment);
}

// An absolute web address from its text after "scheme:": slashes before the host skipped.
void AppendWebAddress(std::string& out, std::string_view scheme, std::string_view rest) {
    while (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
    }
    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    const Reference ref =
        SplitReference(end == std::string_view::npos ? std::string_view() : rest.substr(end));
    AppendAbsolute(out, scheme, authority, ref.path, ref.query, ref.fragment);
}

// A relative reference against base (RFC 3986 section 5.2.2).
void AppendRelative(std::string& out, const WebUrl& base, std::string_view link) {
    if (link.starts_with("//")) {
        AppendWebAddress(out, base.scheme, link);
        return;
    }
    const Reference ref = SplitReference(link);
    if (ref.path.empty()) {
        AppendAbsolute(out, base.scheme, base.authority, base.rest.path,
                       ref.hasQuery ? ref.query : base.rest.query, ref.fragment);
        return;
    }
    if (ref.path.front() == '/') {
        AppendAbsolute(out, base.scheme, base.authority, ref.path, ref.query, ref.fragment);
        return;
    }
    const std::size_t slash = base.rest.path.rfind('/');
    std::string merged(slash == std::string_view::npos ? std::string_view("/")
                                                       : base.rest.path.substr(0, slash + 1));
    merged.append(ref.path);
    AppendAbsolute(out, base.scheme, base.authority, merged, ref.query, ref.fragment);
}

} // namespace

std::string UrlDirectory(std::string_view url) {
    std::string directory;
    AppendUrlDirectory(directory, url);
    return directory;
}

std::string UrlSiteRoot(std::string_view url) {
    return std::string(SiteRootOf(url));
}

std::string CollapseParentDirs(std::string_view url) {
    std::string result(url);
    CollapseParentDirsIn(result);
    return result;
}

std::string ResolveUrl(std::string_view link, std::string_view base) {
    std::string url;
    ResolveUrlInto(link, base, url);
    return url;
}

void ResolveUrlInto(std::string_view link, std::string_view base, std::string& out) {
    out.clear();
    WebUrl baseParts;
    if (!SplitWebUrl(base, baseParts)) {
        ResolveByText(link, base, out);
        return;
    }
    std::string cleaned = CleanLink(link);
    const std::string scheme = SchemeOf(cleaned);
    if (scheme.empty()) {
        SlashesForBackslashes(cleaned);
        AppendRelative(out, baseParts, cleaned);
        return;
    }
    std::string rest = cleaned.substr(scheme.size() + 1);
    if (!IsWebScheme(scheme)) {
        out = scheme + ':' + rest; // never fetched; kept as the page gives it
        return;
    }
    SlashesForBackslashes(rest);
    if (scheme == baseParts.scheme && !rest.starts_with("//")) {
        AppendRelative(out, baseParts, rest); // "http:page.htm" on an http page
        return;
    }
    AppendWebAddress(out, scheme, rest);
}

bool IsWebAddress(std::string_view url) {
    return IsWebScheme(SchemeOf(url));
}

} // namespace tarvik
