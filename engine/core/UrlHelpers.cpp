// Making links absolute against the address of the page they stand on. The fixed threshold of
// position 10 skips "http://" and the first two characters of the host.
#include "UrlHelpers.h"

#include "TextSearch.h"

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

} // namespace tarvik
