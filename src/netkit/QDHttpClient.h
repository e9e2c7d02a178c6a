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

    void setRequestType(int type) { _type = type; }
    int getRequestType() const { return _type; }
    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }
    void setRequestData(const char* data, std::size_t size) { _data.assign(data, size); }
    const std::string& getRequestData() const { return _data; }
    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }
    // The target is retained while the request holds it.
    void setResponseCallback(engine::Object* target, SEL_HttpResponse selector);
    void setProgressCallback(engine::Object* target, SEL_HttpProgress selector);
    // Used instead of the target and selector when set.
    void setResponseCallback(Callback callback) { _callback = std::move(callback); }
    engine::Object* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }
    engine::Object* getProgressTarget() const { return _progressTarget; }
    SEL_HttpProgress getProgressSelector() const { return _progressSelector; }
    const Callback& getCallback() const { return _callback; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    // Whole lines, "Name: value".
    void setHeaders(std::vector<std::string> headers) { _headers = std::move(headers); }
    const std::vector<std::string>& getHeaders() const { return _headers; }
    void addFormPart(const std::string& name, const std::string& content, bool file);
    const std::map<std::string, FormPart>& getFormParts() const { return _parts; }

private:
    QDHttpRequest() = default;

    int _type = GET;
    std::string _url;
    std::string _data;
    std::string _tag;
    engine::Object* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    engine::Object* _progressTarget = nullptr;
    SEL_HttpProgress _progressSelector = nullptr;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
    std::map<std::string, FormPart> _parts;
    Callback _callback;
};

class QDHttpResponse : public engine::Object {
public:
    explicit QDHttpResponse(QDHttpRequest* request);
    ~QDHttpResponse() override;
    const char* typeName() const override { return "QDHttpResponse"; }

    QDHttpRequest* getHttpRequest() const { return _request; }
    // Transferred without error and answered 200.
    bool isSucceed() const { return _succeeded; }
    const std::string& getResponseData() const { return _body; }
    const std::string& getResponseHeader() const { return _header; }
    // -1 until a status arrived.
    int64_t getResponseCode() const { return _code; }
    const std::string& getErrorBuffer() const { return _error; }

    // Filled by the network thread before the response is handed on.
    std::string& responseData() { return _body; }
    std::string& responseHeader() { return _header; }
    void setResult(bool succeeded, int64_t code, std::string error) {
        _succeeded = succeeded;
        _code = code;
        _error = std::move(error);
    }

private:
    QDHttpRequest* _request;
    bool _succeeded = false;
    std::string _body;
    std::string _header;
    int64_t _code = -1;
    std::string _error;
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

    void setRequestFilter(RequestFilter filter) { _requestFilter = std::move(filter); }
    void setResponseFilter(ResponseFilter filter) { _responseFilter = std::move(filter); }
    const ResponseFilter& getResponseFilter() const { return _responseFilter; }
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

    RequestFilter _requestFilter;
    ResponseFilter _responseFilter;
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
        return curl_easy_setopt(_curl, option, value) == CURLE_OK;
    }
    CURL* handle() const { return _curl; }
    bool perform(long* responseCode);
    const char* errorText() const { return _errorBuffer; }

private:
    CURL* _curl = nullptr;
    curl_slist* _headers = nullptr;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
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
