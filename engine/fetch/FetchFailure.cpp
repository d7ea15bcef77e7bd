// The Chinese names of fetch failures.
#include "FetchFailure.h"

namespace tarvik {
namespace {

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
    default:
        return "传输错误";
    }
}

} // namespace

std::string FetchFailure::ForStatus(long status) {
    return "服务器返回错误（HTTP " + std::to_string(status) + "）";
}

std::string FetchFailure::ForError(CURLcode code) {
    return std::string(ErrorName(code)) + "（curl " + std::to_string(static_cast<int>(code)) +
           ": " + curl_easy_strerror(code) + "）";
}

} // namespace tarvik
