#include "engine/HttpClient.h"

#include <curl/curl.h>

#include <memory>

#include "engine/Director.h"
#include "engine/Hooks.h"
#include "engine/Log.h"
#include "engine/MainThread.h"

namespace engine {
namespace {

const char* methodName(bool post) { return post ? "POST" : "GET"; }

struct Sink {
    std::string* body;
    bool tooBig = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    std::size_t n = size * count;
    if (sink->body->size() + n > HttpClient::kMaxBodyBytes) {
        sink->tooBig = true;
        return 0;  // makes curl fail the transfer
    }
    sink->body->append(data, n);
    return n;
}

// Gives the request's reference back on the main thread, also when the queue drops the delivery
// without running it.
struct Delivery {
    HttpRequest* request;
    std::atomic<std::size_t>* inFlight;
    ~Delivery() {
        request->release();
        inFlight->fetch_sub(1);
    }
};

}  // namespace

HttpClient& HttpClient::instance() {
    static HttpClient* client = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto* c = new HttpClient;
        // A test's transfers must not complete into the next test.
        detail::addResetHook([c] {
            c->epoch_.fetch_add(1);
            c->dropQueued();
        });
        return c;
    }();
    return *client;
}

HttpClient::HttpClient() = default;

void HttpClient::send(HttpRequest* request) {
    if (!request) {
        engineError("HttpClient::send without a request");
        return;
    }
    request->retain();
    inFlight_.fetch_add(1);
    Job job{request,
            epoch_.load(),
            request->type() == HttpRequest::Type::Post,
            request->url(),
            request->headers(),
            request->type() == HttpRequest::Type::Post ? request->body() : std::string()};
    logTag(LogLevel::Info, "http", "%s %s (%zu bytes)", methodName(job.post), job.url.c_str(), job.body.size());
    if (transport_) {
        Answer answer = transport_(*request);
        if (!answer.succeeded) answer.body.clear();
        complete(request, job.epoch,
                 Result{answer.succeeded, answer.status, std::move(answer.body), std::move(answer.error)});
        return;
    }
    bool started = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        if (!worker_.joinable()) {
            stopping_ = false;
            worker_ = std::thread([this] { workerLoop(); });
            started = true;
        }
    }
    wake_.notify_one();
    // engine::shutdown() stops a running worker; the hook goes with that shutdown, and the next
    // worker brings its own.
    if (started) onShutdown([this] { shutdown(); });
}

bool HttpClient::takeJob(Job& job) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return false;
    job = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void HttpClient::workerLoop() {
    // One handle for the worker's life: it keeps the connections to the servers alive between
    // transfers, and with keep-alive off each transfer still opens and closes its own. A test's
    // reset closes them before the next transfer, and so does turning keep-alive off.
    CURL* curl = nullptr;
    bool holdsConnections = false;
    std::uint64_t connectionsOf = epoch_.load();
    char errorBuffer[CURL_ERROR_SIZE];
    Job job;
    while (takeJob(job)) {
        const bool keep = keepAlive_.load();
        if (curl && (connectionsOf != job.epoch || (holdsConnections && !keep))) {
            curl_easy_cleanup(curl);
            curl = nullptr;
        }
        connectionsOf = job.epoch;
        if (!curl && (curl = curl_easy_init())) {
            // What every transfer has alike, set once a handle; perform sets all the rest.
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
            curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
            curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
        }
        Result result;
        if (curl) {
            result = perform(curl, job, connectTimeout_.load(), readTimeout_.load(), keep, errorBuffer);
            holdsConnections = keep;
        } else {
            result.error = "curl_easy_init failed";
        }
        complete(job.request, job.epoch, std::move(result));
        job = Job();
    }
    if (curl) curl_easy_cleanup(curl);
}

HttpClient::Result HttpClient::perform(void* handle, const Job& job, int connectSeconds, int readSeconds, bool keep,
                                       char* errorBuffer) {
    Result result;
    CURL* curl = static_cast<CURL*>(handle);
    errorBuffer[0] = 0;
    std::string body;
    Sink sink{&body};
    curl_slist* headers = nullptr;
    for (const auto& line : job.headers) headers = curl_slist_append(headers, line.c_str());
    // A body is sent at once; the server never gets to refuse it first.
    if (job.post) headers = curl_slist_append(headers, "Expect:");

    // Everything that may differ from the last transfer on the handle, each way: the handle keeps
    // what was set before.
    curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(readSeconds));
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, keep ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, keep ? 0L : 1L);
    if (job.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, job.body.data());
    } else {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        result.succeeded = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
        result.body = std::move(body);
    } else {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        result.status = status;
        if (sink.tooBig || code == CURLE_FILESIZE_EXCEEDED) {
            result.error = "response body over 16 MiB";
        } else {
            result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        }
    }
    // The handle outlives the job, the list and the sink: nothing it keeps may point at them.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_slist_free_all(headers);
    return result;
}

void HttpClient::complete(HttpRequest* request, std::uint64_t epoch, Result result) {
    // Moved into the posted function, so the last reference always goes on the main thread.
    std::shared_ptr<Delivery> delivery(new Delivery{request, &inFlight_});
    auto shared = std::make_shared<Result>(std::move(result));
    MainThread::post([this, delivery = std::move(delivery), epoch, shared = std::move(shared)] {
        if (epoch != epoch_.load()) return;
        HttpRequest* req = delivery->request;
        bool post = req->type() == HttpRequest::Type::Post;
        if (shared->succeeded) {
            logTag(LogLevel::Info, "http", "%s %s: status %ld, %zu bytes", methodName(post), req->url().c_str(),
                   shared->status, shared->body.size());
        } else {
            logTag(LogLevel::Warn, "http", "%s %s failed: %s", methodName(post), req->url().c_str(),
                   shared->error.c_str());
        }
        if (!req->completion()) return;
        auto* response = new HttpResponse;
        response->request_ = req;
        response->succeeded_ = shared->succeeded;
        response->status_ = shared->status;
        response->body_ = std::move(shared->body);
        response->error_ = std::move(shared->error);
        // A copy: the completion may replace the request's own.
        HttpRequest::Completion fn = req->completion();
        fn(this, response);
        response->release();
    });
}

void HttpClient::dropQueued() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
    for (auto& job : dropped) {
        job.request->release();
        inFlight_.fetch_sub(1);
    }
}

void HttpClient::shutdown() {
    epoch_.fetch_add(1);
    dropQueued();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    stopping_ = false;
}

}  // namespace engine
