// Turning links found on pages into absolute addresses.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

std::string UrlDirectory(std::string_view url);
std::string UrlSiteRoot(std::string_view url);
std::string CollapseParentDirs(std::string_view url);
std::string ResolveUrl(std::string_view link, std::string_view base);
// The same, written into out (whose room is reused); link must not lie inside out.
void ResolveUrlInto(std::string_view link, std::string_view base, std::string& out);

} // namespace tarvik
