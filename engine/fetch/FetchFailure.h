// Why a page could not be fetched, in the words the failed-page ledger and the worker's log
// show: the HTTP status or the transfer error, with the technical detail in parentheses.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace tarvik {

class FetchFailure final {
public:
    // "服务器返回错误（HTTP 503）".
    static std::string ForStatus(long status);
    // "连接被拒绝（curl 7: Couldn't connect to server）". libcurl's own text names no address
    // and no credentials.
    static std::string ForError(CURLcode code);
    // "连接被拒绝（浏览器：net::ERR_CONNECTION_REFUSED）", for a page the browser could not open.
    static std::string ForBrowserError(std::string_view errorText);
};

} // namespace tarvik
