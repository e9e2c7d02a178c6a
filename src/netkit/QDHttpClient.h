#pragma once

#include <curl/curl.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "kit/LifeCycle.h"

class QDHttpClient;
class QDHttpResponse;

using SEL_HttpResponse = void (engine::Object::*)(QDHttpClient*, QDHttpResponse*);
// Bytes expected, bytes received.
using SEL_HttpProgress = void (engine::Object::*)(double, double);

// A member pointer is taken of a name, never of a parenthesised one.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define httpresponse_selector(_SELECTOR) static_cast<SEL_HttpResponse>(&_SELECTOR)
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define httpprogress_selector(_SELECTOR) static_cast<SEL_HttpProgress>(&_SELECTOR)

// One request of the kit's own HTTP client; filled on the main thread and handed to send.
class QDHttpRequest : public engine::Object {
public:
    enum Type { GET = 0, POST = 1, PUT = 2, DELETE = 3 };
    using Callback = std::function<void(QDHttpClient*, QDHttpResponse*)>;

    struct FormPart {
        bool file = false;
        std::string content;
    };

    ~QDHttpRequest() override;
    const char* typeName() const override { return "QDHttpRequest"; }
    // Reference count 1, not autoreleased.
    static QDHttpRequest* make() { return new QDHttpRequest; }

    void setRequestType(int type) { type_ = type; }
    int getRequestType() const { return type_; }
    void setUrl(const std::string& url) { url_ = url; }
    const std::string& getUrl() const { return url_; }
    void setRequestData(const char* data, std::size_t size) { data_.assign(data, size); }
    const std::string& getRequestData() const { return data_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& getTag() const { return tag_; }
    // The target is retained while the request holds it.
    void setResponseCallback(engine::Object* target, SEL_HttpResponse selector);
    void setProgressCallback(engine::Object* target, SEL_HttpProgress selector);
    // Used instead of the target and selector when set.
    void setResponseCallback(Callback callback) { callback_ = std::move(callback); }
    engine::Object* getTarget() const { return target_; }
    SEL_HttpResponse getSelector() const { return selector_; }
    engine::Object* getProgressTarget() const { return progressTarget_; }
    SEL_HttpProgress getProgressSelector() const { return progressSelector_; }
    const Callback& getCallback() const { return callback_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    // Whole lines, "Name: value".
    void setHeaders(std::vector<std::string> headers) { headers_ = std::move(headers); }
    const std::vector<std::string>& getHeaders() const { return headers_; }
    void addFormPart(const std::string& name, const std::string& content, bool file);
    const std::map<std::string, FormPart>& getFormParts() const { return parts_; }

private:
    QDHttpRequest() = default;

    int type_ = GET;
    std::string url_;
    std::string data_;
    std::string tag_;
    engine::Object* target_ = nullptr;
    SEL_HttpResponse selector_ = nullptr;
    engine::Object* progressTarget_ = nullptr;
    SEL_HttpProgress progressSelector_ = nullptr;
    void* userData_ = nullptr;
    std::vector<std::string> headers_;
    std::map<std::string, FormPart> parts_;
    Callback callback_;
};

class QDHttpResponse : public engine::Object {
public:
    explicit QDHttpResponse(QDHttpRequest* request);
    ~QDHttpResponse() override;
    const char* typeName() const override { return "QDHttpResponse"; }

    QDHttpRequest* getHttpRequest() const { return request_; }
    // Transferred without error and answered 200.
    bool isSucceed() const { return succeeded_; }
    const std::string& getResponseData() const { return body_; }
    const std::string& getResponseHeader() const { return header_; }
    // -1 until a status arrived.
    int64_t getResponseCode() const { return code_; }
    const std::string& getErrorBuffer() const { return error_; }

    // Filled by the network thread before the response is handed on.
    std::string& responseData() { return body_; }
    std::string& responseHeader() { return header_; }
    void setResult(bool succeeded, int64_t code, std::string error) {
        succeeded_ = succeeded;
        code_ = code;
        error_ = std::move(error);
    }

private:
    QDHttpRequest* request_;
    bool succeeded_ = false;
    std::string body_;
    std::string header_;
    int64_t code_ = -1;
    std::string error_;
};

// The kit's HTTP client on libcurl: one network thread works the queue one request at a time;
// responses, filters and progress reports reach the main thread through its queue.
class QDHttpClient : public engine::Object {
public:
    using RequestFilter = std::function<bool(QDHttpRequest*)>;
    using ResponseFilter = std::function<bool(QDHttpRequest*, QDHttpResponse*)>;

    // Bodies beyond this end the transfer as failed.
    static constexpr std::size_t kMaxBodyBytes = std::size_t{64} * 1024 * 1024;

    static QDHttpClient* getInstance();
    // Stops the network thread (a transfer under way is cut short) and forgets the instance;
    // queued requests get no response.
    static void destroyInstance();

    const char* typeName() const override { return "QDHttpClient"; }

    // Main thread. Retains the request until its response has been handed on.
    void send(QDHttpRequest* request);

    void setRequestFilter(RequestFilter filter) { requestFilter_ = std::move(filter); }
    void setResponseFilter(ResponseFilter filter) { responseFilter_ = std::move(filter); }
    const ResponseFilter& getResponseFilter() const { return responseFilter_; }
    // Seconds, read when a transfer starts; the read time-out bounds the whole transfer.
    void setTimeoutForConnect(int seconds);
    void setTimeoutForRead(int seconds);
    int getTimeoutForConnect() const;
    int getTimeoutForRead() const;

    // Requests queued, on the wire or whose response is not yet handed on.
    static int pendingCount();

private:
    QDHttpClient() = default;
    ~QDHttpClient() override = default;

    RequestFilter requestFilter_;
    ResponseFilter responseFilter_;
};

// An easy handle prepared for one response's request, freed with its header list.
class CURLRaii {
public:
    CURLRaii();
    ~CURLRaii();
    CURLRaii(const CURLRaii&) = delete;
    CURLRaii& operator=(const CURLRaii&) = delete;

    bool init(QDHttpResponse* response, int connectTimeout, int readTimeout);
    bool configureCURL(int connectTimeout, int readTimeout);
    template <class T>
    bool setOption(CURLoption option, T value) {
        return curl_easy_setopt(curl_, option, value) == CURLE_OK;
    }
    CURL* handle() const { return curl_; }
    bool perform(long* responseCode);
    const char* errorText() const { return errorBuffer_; }

private:
    CURL* curl_ = nullptr;
    curl_slist* headers_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

class QDHttpUtils {
public:
    // False for no response or one that did not succeed; otherwise whether the body parsed.
    static bool parseResponseToJsonDoc(QDHttpResponse* response, rapidjson::Document& document);
};

// Destroys the client when the application exits.
class QDHttpClientComponent : public QD::LifeCycle {
public:
    void applicationWillExit() override { QDHttpClient::destroyInstance(); }
};
