// The Chinese names of fetch failures.
#include "FetchFailure.h"

#include <utility>

namespace tarvik {
namespace {

// Maps a libcurl result code to a short Chinese message. Several codes share one message: send and
// receive errors both read as a reset connection, and six TLS codes as a failed secure connection.
// Any code not listed, CURLE_OK included, gets the generic transfer-error text.
const char* ErrorName(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "无法解析代理服务器";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "无法解析主机名";
    case CURLE_COULDNT_CONNECT:
        return "连接被拒绝";
    case CURLE_OPERATION_TIMEDOUT:
        return "连接超时";
    case CURLE_GOT_NOTHING:
        return "服务器未返回任何内容";
    case CURLE_PARTIAL_FILE:
        return "回复不完整";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return "连接被重置";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return "安全连接失败";
    case CURLE_TOO_MANY_REDIRECTS:
        return "重定向次数过多";
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return "安全连接失败";
    case CURLE_URL_MALFORMAT:
        return "网址格式不正确";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "不支持的协议（只能是 http 或 https）";
    case CURLE_BAD_CONTENT_ENCODING:
        return "网页的压缩格式无法解开";
    case CURLE_PROXY:
        return "代理服务器拒绝了请求";
    case CURLE_FILESIZE_EXCEEDED:
        return "网页过大";
    case CURLE_OUT_OF_MEMORY:
        return "内存不足";
    case CURLE_ABORTED_BY_CALLBACK:
        return "已取消";
    default:
        return "传输错误";
    }
}

// The browser's error text must equal a table entry exactly. An unlisted text falls through to the
// keyword test below.
const char* BrowserErrorName(std::string_view errorText) {
    constexpr std::pair<std::string_view, const char*> Names[] = {
        {"net::ERR_NAME_NOT_RESOLVED", "无法解析主机名"},
        {"net::ERR_CONNECTION_REFUSED", "连接被拒绝"},
        {"net::ERR_CONNECTION_TIMED_OUT", "连接超时"},
        {"net::ERR_TIMED_OUT", "连接超时"},
        {"net::ERR_EMPTY_RESPONSE", "服务器未返回任何内容"},
        {"net::ERR_CONNECTION_RESET", "连接被重置"},
        {"net::ERR_CONNECTION_CLOSED", "连接被重置"},
        {"net::ERR_CONNECTION_ABORTED", "连接被重置"},
        {"net::ERR_TOO_MANY_REDIRECTS", "重定向次数过多"},
        {"net::ERR_PROXY_CONNECTION_FAILED", "无法连接代理服务器"},
        {"net::ERR_BLOCKED_BY_CLIENT", "地址被拒绝"},
        {"net::ERR_ABORTED", "加载被中止"},
    };
    for (const auto& [name, text] : Names) {
        if (name == errorText) {
            return text;
        }
    }
    // The search is case-sensitive. For example, "net::ERR_CERT_DATE_INVALID" is not in the table
    // but contains "CERT", so it reads as a failed secure connection; other texts read as the
    // browser being unable to open the page.
    return errorText.find("CERT") != std::string_view::npos ||
                   errorText.find("SSL") != std::string_view::npos
               ? "安全连接失败"
               : "浏览器无法打开网页";
}

} // namespace

// Keeps the browser's raw text in full-width parentheses after the translated name, so an
// unmatched error stays identifiable.
std::string FetchFailure::ForBrowserError(std::string_view errorText) {
    return std::string(BrowserErrorName(errorText)) + "（浏览器：" + std::string(errorText) + "）";
}

// For example, 404 gives "服务器返回错误（HTTP 404）".
std::string FetchFailure::ForStatus(long status) {
    return "服务器返回错误（HTTP " + std::to_string(status) + "）";
}

// Adds the numeric code and libcurl's own description, so codes that share one Chinese message can
// still be told apart.
std::string FetchFailure::ForError(CURLcode code) {
    return std::string(ErrorName(code)) + "（curl " + std::to_string(static_cast<int>(code)) +
           ": " + curl_easy_strerror(code) + "）";
}

} // namespace tarvik
