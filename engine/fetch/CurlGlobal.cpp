// libcurl's global initialisation and the shared DNS cache, each made once per process.
#include "CurlGlobal.h"

#include <array>
#include <mutex>

namespace tarvik {
namespace {

std::once_flag g_initOnce;
CURLSH* g_share = nullptr;
std::array<std::mutex, CURL_LOCK_DATA_LAST> g_shareLocks;

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    g_shareLocks[data].lock();
}

void UnlockShare(CURL*, curl_lock_data data, void*) {
    g_shareLocks[data].unlock();
}

void InitOnce() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // The share lives until the process ends: handles of other threads may use it until then.
    g_share = curl_share_init();
    curl_share_setopt(g_share, CURLSHOPT_LOCKFUNC, LockShare);
    curl_share_setopt(g_share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    curl_share_setopt(g_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

} // namespace

void InitCurl() {
    std::call_once(g_initOnce, InitOnce);
}

CURLSH* SharedDns() {
    InitCurl();
    return g_share;
}

} // namespace tarvik
