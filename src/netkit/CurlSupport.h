#pragma once

#include <curl/curl.h>

#include <string>

namespace netkit {

// libcurl's global set-up, once, on the calling thread; every worker calls it before its first handle.
void curlGlobalInit();

// Options every transfer of the kit's own clients takes: http and https only (also for redirects),
// no signals, peers and host names verified, loopback never through a proxy.
void curlCommonOptions(CURL* curl);

// The HTTP status of the last transfer on the handle, -1 when none arrived.
long curlResponseCode(CURL* curl);

// http:// or https:// (case as written), the only schemes the kit fetches or hands on.
bool isWebUrl(const std::string& url);

}  // namespace netkit
