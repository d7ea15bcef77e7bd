// libcurl's process-wide set-up: the global initialisation and the DNS cache all handles share.
#pragma once

#include <curl/curl.h>

namespace tarvik {

// Initialises libcurl once per process. Programs call it at the start of main, before any
// thread; every fetcher calls it too, so a test that forgets it still works.
void InitCurl();

// The share object through which every handle uses one DNS cache. Cookies and connections
// are not shared: libcurl supports neither between concurrent threads.
CURLSH* SharedDns();

} // namespace tarvik
