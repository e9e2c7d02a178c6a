#pragma once

#include <curl/curl.h>

#include <string>

namespace netkit {

// libcurl's global set-up, once, on the calling thread; every worker calls it before its first handle.
void curlGlobalInit();

// Options every transfer of the kit's own clients takes: http and https only (also for redirects),
// no signals, peers and host names verified (against the trusted certificates when set), loopback
// never through a proxy.
void curlCommonOptions(CURL* curl);

// A PEM file of the authorities whose certificates the kit's transfers trust; empty (the default)
// trusts the system's. Set before transfers start.
void setTrustedCertificates(const std::string& pemPath);

// The HTTP status of the last transfer on the handle, -1 when none arrived.
long curlResponseCode(CURL* curl);

// http:// or https:// (case as written), the only schemes the kit fetches or hands on.
bool isWebUrl(const std::string& url);

// The URL parses and its scheme is https.
bool isHttpsUrl(const std::string& url);
// https, or http to a loopback host (127.0.0.0/8, localhost, ::1): what the project's own servers
// on this machine answer on.
bool isHttpsOrLoopbackUrl(const std::string& url);

}  // namespace netkit
