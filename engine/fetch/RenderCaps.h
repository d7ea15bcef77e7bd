// The limits every page rendered in the browser runs under, so that a page can neither hang a
// worker nor let the browser fill memory.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvik {

// The browser the renderer drives: Chromium's headless shell (Debian's package
// "chromium-headless-shell"), run as itself rather than through its /usr/bin script, so that it
// is our child. It renders pages as the full browser does at half its work per page.
inline constexpr std::string_view ChromiumPath = "/usr/lib/chromium/chromium-headless-shell";
// Milliseconds one page may take from navigation to the moment it counts as ready; past them
// it is a failed page.
inline constexpr int RenderPageMs = 30000;
// A page counts as loaded once its load event came and none of its requests began or ended
// for this many milliseconds.
inline constexpr int NetworkQuietMs = 500;
// Milliseconds the browser may take to answer one command before it counts as hung.
inline constexpr int BrowserCommandMs = 10000;
// Milliseconds a started browser may take to answer its first command.
inline constexpr int BrowserStartMs = 20000;
// Proportional memory (PSS) of every process of the browser together; past it the browser is
// restarted before the next page.
inline constexpr std::size_t MaxBrowserMemoryBytes = std::size_t{1} << 30;
// The browser's memory is measured at most once in this many milliseconds.
inline constexpr int BrowserMemoryCheckMs = 2000;
// How often a page is tried again on a fresh browser after its browser crashed or hung.
inline constexpr int MaxBrowserRestarts = 2;
// One message from the browser; a longer one means the protocol is broken and the browser
// is ended. Leaves room for a page of MaxBodyBytes characters escaped in JSON.
inline constexpr std::size_t MaxBrowserMessageBytes = std::size_t{512} << 20;
// Events of one tab kept unread; older ones are dropped past it.
inline constexpr std::size_t MaxQueuedEvents = 10000;

// The limits of the process's browser. Programs keep the defaults; tests lower them so that a
// page that never finishes costs a second instead of half a minute, and the memory cap is
// reached at once.
struct RenderCaps {
    int pageMs = RenderPageMs;
    int commandMs = BrowserCommandMs;
    std::size_t maxMemoryBytes = MaxBrowserMemoryBytes;
    int memoryCheckMs = BrowserMemoryCheckMs;
};

} // namespace tarvik
