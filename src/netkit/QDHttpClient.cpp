/*
 * Runs HTTP requests one after another on a single network thread and hands the results back on
 * the main thread. send queues a request and starts the thread if none is running; networkLoop
 * takes it out, perform drives the transfer through a CURLRaii and fills the response, and handOn
 * posts the call-back. The two sides share the Network struct, whose pending count rises once per
 * queued request and falls once however that request ends. gInstance has no lock, so handOn reads
 * it only inside tasks posted to the main thread.
 */
#include "netkit/QDHttpClient.h"

#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "kit/JsonLoader.h"
#include "netkit/CurlSupport.h"

namespace {

const char* kTag = "QDHttpClient";

// Shared by the unit: the queue and the network thread outlive any one client instance.
struct Network {
    // Guards quit, running, the queue and the start of the thread. The atomics are read during
    // transfers without it.
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    bool running = false;
    std::deque<QDHttpRequest*> queue;  // one reference each
    std::thread thread;
    std::atomic<bool> aborting{false};
    std::atomic<int> connectTimeout{5};
    std::atomic<int> readTimeout{5};
    std::atomic<int> pending{0};
};

Network& net() {
    // Never deleted: at program exit the destructor of a std::thread that is still joinable would
    // end the process with std::terminate.
    static Network* n = new Network;
    return *n;
}

QDHttpClient* gInstance = nullptr;

// State of one transfer, handed to the libcurl callbacks as their user pointer. It lives on
// perform's stack and so lasts for that one transfer.
struct Transfer {
    QDHttpResponse* response = nullptr;
    bool tooLong = false;
    // Starting at -1 makes the first report, even 0 of 0, count as a change.
    curl_off_t lastTotal = -1;
    curl_off_t lastNow = -1;
};

size_t appendBody(char* data, size_t size, size_t count, void* user);
size_t appendHeader(char* data, size_t size, size_t count, void* user);
int reportProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t);

}  // namespace

// Request and response.

QDHttpRequest::~QDHttpRequest() {
    if (_target) _target->release();
    if (_progressTarget) _progressTarget->release();
}

void QDHttpRequest::setResponseCallback(engine::Object* target, SEL_HttpResponse selector) {
    // Retaining before releasing matters when the same target is set again: the other order could
    // destroy it in between.
    if (target) target->retain();
    if (_target) _target->release();
    _target = target;
    _selector = selector;
}

void QDHttpRequest::setProgressCallback(engine::Object* target, SEL_HttpProgress selector) {
    if (target) target->retain();
    if (_progressTarget) _progressTarget->release();
    _progressTarget = target;
    _progressSelector = selector;
}

void QDHttpRequest::addFormPart(const std::string& name, const std::string& content, bool file) {
    // A second part of the same name replaces the first.
    _parts[name] = FormPart{file, content};
}

QDHttpResponse::QDHttpResponse(QDHttpRequest* request) : _request(request) {
    // Through this reference the request's data, targets and call-back stay alive as long as the
    // response does.
    if (_request) _request->retain();
}

QDHttpResponse::~QDHttpResponse() {
    if (_request) _request->release();
}

// The easy handle.

CURLRaii::CURLRaii() : _curl(curl_easy_init()) {}

CURLRaii::~CURLRaii() {
    // The handle goes first because it still points to the header list.
    if (_curl) curl_easy_cleanup(_curl);
    if (_headers) curl_slist_free_all(_headers);
}

bool CURLRaii::configureCURL(int connectTimeout, int readTimeout) {
    if (!_curl) return false;
    netkit::curlCommonOptions(_curl);
    // CURLOPT_TIMEOUT limits the whole transfer, connecting included, and not a single read: with
    // 5 seconds, a body still arriving after 5 seconds is cut off.
    return setOption(CURLOPT_ERRORBUFFER, _errorBuffer) && setOption(CURLOPT_TIMEOUT, static_cast<long>(readTimeout)) &&
           setOption(CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
}

bool CURLRaii::init(QDHttpResponse* response, int connectTimeout, int readTimeout) {
    if (!configureCURL(connectTimeout, readTimeout)) return false;
    QDHttpRequest* request = response->getHttpRequest();
    // libcurl keeps a pointer to this list and does not copy it, so the list is a member that
    // lives until the destructor.
    for (const auto& line : request->getHeaders()) _headers = curl_slist_append(_headers, line.c_str());
    if (_headers && !setOption(CURLOPT_HTTPHEADER, _headers)) return false;
    // The callbacks are installed without their user pointers. perform has to add those before the
    // transfer, since the callbacks use them untested.
    return setOption(CURLOPT_URL, request->getUrl().c_str()) && setOption(CURLOPT_WRITEFUNCTION, appendBody) &&
           setOption(CURLOPT_HEADERFUNCTION, appendHeader) && setOption(CURLOPT_NOPROGRESS, 0L) &&
           setOption(CURLOPT_XFERINFOFUNCTION, reportProgress);
}

bool CURLRaii::perform(long* responseCode) {
    CURLcode result = curl_easy_perform(_curl);
    *responseCode = netkit::curlResponseCode(_curl);
    // libcurl does not fill the error buffer for every failure; the general text for the result
    // code stands in then.
    if (result != CURLE_OK && _errorBuffer[0] == '\0') {
        std::snprintf(_errorBuffer, sizeof _errorBuffer, "%s", curl_easy_strerror(result));
    }
    return result == CURLE_OK;
}

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    std::string& body = transfer->response->responseData();
    // Tested before appending, so the body never grows past the limit. Returning fewer bytes than
    // given makes libcurl stop with a write error, which tooLong lets perform tell from other
    // failures.
    if (body.size() + bytes > QDHttpClient::kMaxBodyBytes) {
        transfer->tooLong = true;
        return 0;
    }
    body.append(data, bytes);
    return bytes;
}

size_t appendHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // When redirects are followed, the header lines of each hop end up here one after another.
    transfer->response->responseHeader().append(data, size * count);
    return size * count;
}

int reportProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    // A return other than 0 aborts the transfer, so the join in destroyInstance need not wait for
    // the time limit.
    if (net().aborting.load()) return 1;
    auto* transfer = static_cast<Transfer*>(user);
    QDHttpRequest* request = transfer->response->getHttpRequest();
    engine::Object* target = request->getProgressTarget();
    SEL_HttpProgress selector = request->getProgressSelector();
    // libcurl reports many times a second; only a change is worth a frame's work.
    if (!target || !selector || (total == transfer->lastTotal && now == transfer->lastNow)) return 0;
    transfer->lastTotal = total;
    transfer->lastNow = now;
    // The request holds its progress target, so this one reference keeps both alive until the task
    // has run.
    request->retain();
    engine::MainThread::post([request, target, selector, total, now] {
        (target->*selector)(static_cast<double>(total), static_cast<double>(now));
        request->release();
    });
    return 0;
}

// Runs on the network thread: performs one request and fills its response.
void perform(QDHttpResponse* response) {
    QDHttpRequest* request = response->getHttpRequest();
    Transfer transfer;
    transfer.response = response;
    CURLRaii curl;
    bool ok = curl.init(response, net().connectTimeout.load(), net().readTimeout.load()) &&
              curl.setOption(CURLOPT_WRITEDATA, &transfer) && curl.setOption(CURLOPT_HEADERDATA, &transfer) &&
              curl.setOption(CURLOPT_XFERINFODATA, &transfer);
    long code = -1;
    bool transferred = false;
    // libcurl does not copy POSTFIELDS. The text belongs to the request, which the response keeps
    // alive throughout the transfer.
    const std::string& data = request->getRequestData();
    curl_mime* form = nullptr;
    switch (request->getRequestType()) {
    // GET and DELETE follow redirects. POST and PUT do not, so a 302 answer to them ends as the
    // failure "HTTP status 302".
    case QDHttpRequest::GET: ok = ok && curl.setOption(CURLOPT_FOLLOWLOCATION, 1L); break;
    case QDHttpRequest::POST:
        if (!request->getFormParts().empty() && ok) {
            form = curl_mime_init(curl.handle());
            // Form parts take the place of the request data, which is not sent then. A file part
            // gets a file name, which marks it as an upload; the others get a content type.
            for (const auto& [name, part] : request->getFormParts()) {
                curl_mimepart* p = curl_mime_addpart(form);
                ok = ok && p && curl_mime_name(p, name.c_str()) == CURLE_OK &&
                     curl_mime_data(p, part.content.data(), part.content.size()) == CURLE_OK &&
                     (part.file ? curl_mime_filename(p, "data") : curl_mime_type(p, "text/html")) == CURLE_OK;
            }
            ok = ok && curl.setOption(CURLOPT_MIMEPOST, form);
        } else {
            // The explicit size lets the data contain NUL bytes; without it libcurl would measure
            // with strlen.
            ok = ok && curl.setOption(CURLOPT_POST, 1L) && curl.setOption(CURLOPT_POSTFIELDS, data.data()) &&
                 curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(data.size()));
        }
        break;
    case QDHttpRequest::PUT:
        ok = ok && curl.setOption(CURLOPT_CUSTOMREQUEST, "PUT") && curl.setOption(CURLOPT_POSTFIELDS, data.data()) &&
             curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(data.size()));
        break;
    case QDHttpRequest::DELETE:
        ok = ok && curl.setOption(CURLOPT_CUSTOMREQUEST, "DELETE") && curl.setOption(CURLOPT_FOLLOWLOCATION, 1L);
        break;
    default:
        // Nothing was sent, so nothing succeeded.
        response->setResult(false, -1, "unsupported request type");
        return;
    }
    if (ok) transferred = curl.perform(&code);
    if (form) curl_mime_free(form);
    // Only status 200 is a success, so a 204 fails too. Refused options are tested before the
    // transfer's outcome because nothing was sent then, and tooLong comes before the general error
    // because that stop is also a failed transfer.
    if (ok && transferred && code == 200) {
        response->setResult(true, code, "");
    } else if (!ok) {
        response->setResult(false, code, "request option refused");
    } else if (transfer.tooLong) {
        response->setResult(false, code, "response body too long");
    } else if (!transferred) {
        response->setResult(false, code, curl.errorText());
    } else {
        response->setResult(false, code, "HTTP status " + std::to_string(code));
    }
}

void handOn(QDHttpResponse* response) {
    QDHttpRequest* request = response->getHttpRequest();
    // With nobody to tell, the response still goes to the main thread, where its release may
    // destroy the request and its targets.
    if (!request->getCallback() && !(request->getTarget() && request->getSelector())) {
        engine::MainThread::post([response] {
            response->release();
            --net().pending;
        });
        return;
    }
    engine::MainThread::post([response, request] {
        // Looked up when the task runs, not when it is posted: the client may have been destroyed
        // since, and the call-back then receives null.
        QDHttpClient* client = gInstance;
        const auto* filter = client ? &client->getResponseFilter() : nullptr;
        // A filter that returns false keeps the result from the caller, but the release and the
        // count below still happen.
        if (!filter || !*filter || (*filter)(request, response)) {
            // A function call-back wins over a target with selector when both are set.
            if (request->getCallback()) {
                request->getCallback()(client, response);
            } else {
                (request->getTarget()->*request->getSelector())(client, response);
            }
        }
        // Released after the call-back, which may use the response only until it returns unless it
        // retains it. The request is still counted as pending while the call-back runs.
        response->release();
        --net().pending;
    });
}

void networkLoop() {
    auto& n = net();
    for (;;) {
        QDHttpRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(n.mutex);
            n.wake.wait(lock, [&n] { return n.quit || !n.queue.empty(); });
            // quit is tested before the queue, so requests still waiting stay there for
            // destroyInstance to drop.
            if (n.quit) {
                n.running = false;
                return;
            }
            request = n.queue.front();
            n.queue.pop_front();
        }
        auto* response = new QDHttpResponse(request);
        // The response holds the request now; the queue's reference goes back on the main thread.
        engine::MainThread::post([request] { request->release(); });
        perform(response);
        // Read after the transfer, since destroyInstance raises the flag while one runs and lowers
        // it only once this thread has ended.
        if (n.aborting.load()) {
            // Cut short by a shutdown: nobody is told.
            engine::MainThread::post([response] {
                response->release();
                --net().pending;
            });
            continue;
        }
        handOn(response);
    }
}

}  // namespace

// The client.

QDHttpClient* QDHttpClient::getInstance() {
    if (!gInstance) {
        static const bool hooked = [] {
            // The network thread must not outlive the engine it posts to.
            engine::onShutdown([] { QDHttpClient::destroyInstance(); });
            return true;
        }();
        (void)hooked;
        netkit::curlGlobalInit();
        gInstance = new QDHttpClient;
        // The limits live in the shared state, so a new client sets them back and does not inherit
        // its predecessor's.
        net().connectTimeout = 5;
        net().readTimeout = 5;
    }
    return gInstance;
}

void QDHttpClient::destroyInstance() {
    auto& n = net();
    {
        std::lock_guard<std::mutex> lock(n.mutex);
        // Set under the lock so that the network thread cannot miss it between testing its wait
        // condition and going to sleep.
        n.quit = true;
    }
    n.aborting = true;
    n.wake.notify_one();
    // aborting has to be raised before this join and lowered after it: the running transfer sees
    // it and stops, and a later thread starts with it cleared.
    if (n.thread.joinable()) n.thread.join();
    n.aborting = false;
    std::deque<QDHttpRequest*> dropped;
    {
        std::lock_guard<std::mutex> lock(n.mutex);
        dropped.swap(n.queue);
        n.running = false;
    }
    // Released outside the lock, because a release may run the destructors of the request and its
    // targets.
    for (auto* request : dropped) {
        request->release();
        --n.pending;
    }
    if (gInstance) gInstance->release();
    gInstance = nullptr;
}

void QDHttpClient::send(QDHttpRequest* request) {
    // A request refused by the filter is neither retained nor counted, and its call-back does not
    // run.
    if (_requestFilter && request && !_requestFilter(request)) return;
    if (!request) return;
    auto& n = net();
    request->retain();
    // Counted before the network thread can see the request, so the matching decrement cannot come
    // first.
    ++n.pending;
    {
        std::lock_guard<std::mutex> lock(n.mutex);
        n.queue.push_back(request);
        if (!n.running) {
            // After a destroyInstance the old thread has ended; a new client gets a new one.
            if (n.thread.joinable()) n.thread.join();
            // destroyInstance leaves quit set; without this the new thread would end at once.
            n.quit = false;
            n.running = true;
            n.thread = std::thread(networkLoop);
        }
    }
    n.wake.notify_one();
    engine::logTag(engine::LogLevel::Debug, kTag, "queued %s", request->getUrl().c_str());
}

// Each transfer reads the limits when it starts, so a change also reaches requests already queued
// but not the one running.
void QDHttpClient::setTimeoutForConnect(int seconds) { net().connectTimeout = seconds; }
void QDHttpClient::setTimeoutForRead(int seconds) { net().readTimeout = seconds; }
int QDHttpClient::getTimeoutForConnect() const { return net().connectTimeout.load(); }
int QDHttpClient::getTimeoutForRead() const { return net().readTimeout.load(); }
int QDHttpClient::pendingCount() { return net().pending.load(); }

// On a null or failed response the document is left as it was, so callers must test the result
// before reading it.
bool QDHttpUtils::parseResponseToJsonDoc(QDHttpResponse* response, rapidjson::Document& document) {
    if (!response || !response->isSucceed()) return false;
    return JsonLoader::parseText(document, response->getResponseData());
}
