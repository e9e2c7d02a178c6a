/*
 * Holds the libcurl set-up that transfers share and the URL checks made before them.
 * curlGlobalInit has to run before the first handle is made, curlCommonOptions prepares each
 * handle, and curlResponseCode reads the status after the transfer. The certificate path is shared
 * between threads, so it is read and written under one mutex.
 */
#include "netkit/CurlSupport.h"

#include <mutex>

namespace netkit {

namespace {

std::mutex& certificatesMutex() {
    static std::mutex m;
    return m;
}

std::string& certificates() {
    static std::string path;
    return path;
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// libcurl's own parser, so the host checked is the host the transfer goes to.
bool parseUrl(const std::string& url, UrlParts& parts) {
    // Flags of 0 refuse a URL without a scheme: "example.org/x" fails here and is not guessed to
    // be http.
    CURLU* handle = curl_url();
    if (!handle) return false;
    char* scheme = nullptr;
    char* host = nullptr;
    bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
              curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    if (ok) {
        parts.scheme = scheme;
        parts.host = host;
    }
    // Either text is still null when an earlier call in the chain failed; curl_free accepts null.
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(handle);
    return ok;
}

bool isLoopbackHost(const std::string& host) {
    // libcurl returns an IPv6 host with its brackets, hence "[::1]".
    if (host == "localhost" || host == "[::1]") return true;
    if (host.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    return dots == 3;
}

}  // namespace

void curlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void curlCommonOptions(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    std::lock_guard<std::mutex> lock(certificatesMutex());
    // libcurl copies the path, so the lock need not outlast this call.
    if (!certificates().empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, certificates().c_str());
}

void setTrustedCertificates(const std::string& pemPath) {
    std::lock_guard<std::mutex> lock(certificatesMutex());
    certificates() = pemPath;
}

long curlResponseCode(CURL* curl) {
    long code = 0;
    // libcurl reports 0 when no response line arrived.
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code == 0) return -1;
    return code;
}

bool isWebUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

bool isHttpsUrl(const std::string& url) {
    UrlParts parts;
    return parseUrl(url, parts) && parts.scheme == "https";
}

bool isHttpsOrLoopbackUrl(const std::string& url) {
    UrlParts parts;
    if (!parseUrl(url, parts)) return false;
    return parts.scheme == "https" || (parts.scheme == "http" && isLoopbackHost(parts.host));
}

}  // namespace netkit
