// Turning links found on pages into absolute addresses.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

std::string UrlDirectory(std::string_view url);
std::string UrlSiteRoot(std::string_view url);
std::string CollapseParentDirs(std::string_view url);

// link made absolute against base, the address of the page it stands on. Against an http or
// https base it resolves as a browser resolves it: references such as "&amp;" decoded, blanks
// trimmed, backslashes before the query read as slashes, "http:" and "https:" in any case,
// "//host/path", "?query", "#fragment" (kept; the fetcher drops it), an empty link (the page
// itself), "./" and "../" (none climbs above the root). A link of another scheme ("javascript:",
// "mailto:") comes back as it is, never fetchable. Against any other base the text rules apply:
// a link holding "http://" stays, one beginning with "/" goes after UrlSiteRoot, any other after
// UrlDirectory, and CollapseParentDirs runs on the result.
std::string ResolveUrl(std::string_view link, std::string_view base);
// The same, written into out (whose room is reused); link must not lie inside out.
void ResolveUrlInto(std::string_view link, std::string_view base, std::string& out);

// Whether url's scheme is http or https, in any letter case.
bool IsWebAddress(std::string_view url);

} // namespace tarvik
