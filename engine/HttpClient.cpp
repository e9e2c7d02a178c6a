#include "engine/HttpClient.h"

#include <curl/curl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "engine/Director.h"
#include "engine/Hooks.h"
#include "engine/Log.h"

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

int toMilliseconds(std::chrono::nanoseconds timeout) {
    // Rounded up: a sleep cut short would only come back to sleep again.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1 << 30));
}

}  // namespace

// One request from send to its completion, with what its transfer needs while on the wire. Gives
// the request's reference back when it goes, whether its completion ran or it was dropped.
struct HttpClient::Transfer {
    HttpRequest* request = nullptr;
    std::atomic<std::size_t>* inFlight = nullptr;
    std::uint64_t epoch = 0;
    bool post = false;
    std::string url;
    std::vector<std::string> headers;
    std::string body;

    curl_slist* headerList = nullptr;
    std::string received;
    Sink sink{&received};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    bool succeeded = false;
    long status = 0;
    std::string error;

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    Transfer(HttpRequest* req, std::atomic<std::size_t>* count, std::uint64_t sentIn)
        : request(req),
          inFlight(count),
          epoch(sentIn),
          post(req->type() == HttpRequest::Type::Post),
          url(req->url()),
          headers(req->headers()),
          body(post ? req->body() : std::string()) {
        request->retain();
        inFlight->fetch_add(1);
    }
    ~Transfer() {
        curl_slist_free_all(headerList);
        request->release();
        inFlight->fetch_sub(1);
    }
};

HttpClient& HttpClient::instance() {
    static HttpClient* client = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto* c = new HttpClient;
        // A test's transfers must not complete into the next test.
        detail::addResetHook([c] { c->dropAll(); });
        c->carrierWake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        detail::setMainThreadTransfers(
            {[c] { c->run(); }, [c](int wakeFd, std::chrono::nanoseconds timeout) { return c->wait(wakeFd, timeout); },
             [c](bool away) { c->setAway(away); }});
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
    reclaim();
    auto transfer = std::make_unique<Transfer>(request, &inFlight_, epoch_.load());
    logTag(LogLevel::Info, "http", "%s %s (%zu bytes)", methodName(transfer->post), transfer->url.c_str(),
           transfer->body.size());
    if (transport_) {
        Answer answer = transport_(*request);
        transfer->succeeded = answer.succeeded;
        transfer->status = answer.status;
        if (answer.succeeded) transfer->received = std::move(answer.body);
        transfer->error = std::move(answer.error);
        ended_.push_back(std::move(transfer));
        return;
    }
    queue_.push_back(std::move(transfer));
    startNext();
    carryIfAway();
}

bool HttpClient::open() {
    if (!multi_) multi_ = curl_multi_init();
    if (multi_ && !easy_ && (easy_ = curl_easy_init())) {
        // What every transfer has alike, set once a handle; startNext sets all the rest.
        CURL* curl = static_cast<CURL*>(easy_);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    }
    if (multi_ && !hooked_) {
        // engine::shutdown() lets the transfer on the wire end and closes the connections; the hook
        // goes with that shutdown, and the next transfer brings its own.
        hooked_ = true;
        onShutdown([this] { shutdown(); });
    }
    return multi_ && easy_;
}

void HttpClient::startNext() {
    while (!active_ && !queue_.empty()) {
        std::unique_ptr<Transfer> next = std::move(queue_.front());
        queue_.pop_front();
        const bool keep = keepAlive_.load();
        // Turning keep-alive off lets go of the connections kept so far.
        if (holdsConnections_ && !keep) closeConnections();
        if (!open()) {
            next->error = "curl_easy_init failed";
            ended_.push_back(std::move(next));
            continue;
        }
        CURL* curl = static_cast<CURL*>(easy_);
        Transfer& t = *next;
        for (const auto& line : t.headers) t.headerList = curl_slist_append(t.headerList, line.c_str());
        // A body is sent at once; the server never gets to refuse it first.
        if (t.post) t.headerList = curl_slist_append(t.headerList, "Expect:");
        // Everything that may differ from the last transfer on the handle, each way: the handle
        // keeps what was set before.
        curl_easy_setopt(curl, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout_.load()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(readTimeout_.load()));
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t.errorBuffer);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t.sink);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, t.headerList);
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, keep ? 0L : 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, keep ? 0L : 1L);
        if (t.post) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.body.data());
        } else {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        if (curl_multi_add_handle(static_cast<CURLM*>(multi_), curl) != CURLM_OK) {
            next->error = "curl_multi_add_handle failed";
            ended_.push_back(std::move(next));
            continue;
        }
        holdsConnections_ = keep;
        active_ = std::move(next);
        // Starts it now; what ends here (a fast server's reply may) is read in the next step 1,
        // never inside send.
        curl_multi_perform(static_cast<CURLM*>(multi_), &running_);
    }
}

void HttpClient::finishActive(int result) {
    CURL* curl = static_cast<CURL*>(easy_);
    Transfer& t = *active_;
    const auto code = static_cast<CURLcode>(result);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
    if (code == CURLE_OK) {
        t.succeeded = true;
    } else {
        t.received.clear();
        if (t.sink.tooBig || code == CURLE_FILESIZE_EXCEEDED) {
            t.error = "response body over 16 MiB";
        } else {
            t.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        }
    }
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), curl);
    // The handle outlives the transfer: nothing it keeps may point into it.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    ended_.push_back(std::move(active_));
}

// Moves the transfer on the wire on and, when it ended, sets it aside with its result.
void HttpClient::harvest() {
    if (!active_) return;
    auto* multi = static_cast<CURLM*>(multi_);
    curl_multi_perform(multi, &running_);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE && active_ && msg->easy_handle == easy_) finishActive(msg->data.result);
    }
}

void HttpClient::run() {
    reclaim();
    harvest();
    // The next transfer goes on the wire before the completions of this step run.
    startNext();
    if (!ended_.empty()) {
        std::vector<std::unique_ptr<Transfer>> ended;
        ended.swap(ended_);
        for (auto& transfer : ended) {
            deliver(*transfer);
            transfer.reset();
        }
    }
    carryIfAway();
}

detail::TransfersWait HttpClient::wait(int wakeFd, std::chrono::nanoseconds timeout) {
    reclaim();
    auto waited = detail::TransfersWait::Idle;
    if (!ended_.empty()) {
        waited = detail::TransfersWait::Ended;
    } else if (active_) {
        if (running_ > 0) {
            auto* multi = static_cast<CURLM*>(multi_);
            curl_waitfd wake{wakeFd, CURL_WAIT_POLLIN, 0};
            // Bounded by curl's own next time-out as well, so a transfer's time-outs fire while asleep.
            curl_multi_poll(multi, &wake, 1, toMilliseconds(timeout), nullptr);
            curl_multi_perform(multi, &running_);
        }
        waited = running_ == 0 ? detail::TransfersWait::Ended : detail::TransfersWait::Slept;
    }
    carryIfAway();
    return waited;
}

void HttpClient::setAway(bool away) {
    reclaim();
    away_ = away;
    carryIfAway();
}

void HttpClient::carryIfAway() {
    if (!away_ || !active_ || carrier_.joinable()) return;
    carrierStop_.store(false);
    std::uint64_t count = 0;
    while (::read(carrierWake_, &count, sizeof count) > 0) {}
    carrier_ = std::thread([this] { carry(); });
}

// The carrier's turn: the main thread touches nothing of the transfers until reclaim has joined it.
// Completions are only set aside; they run in the frames.
void HttpClient::carry() {
    while (active_ && !carrierStop_.load()) {
        curl_waitfd wake{carrierWake_, CURL_WAIT_POLLIN, 0};
        if (running_ > 0) curl_multi_poll(static_cast<CURLM*>(multi_), &wake, 1, 1000, nullptr);
        if (carrierStop_.load()) break;
        harvest();
        startNext();
    }
}

void HttpClient::reclaim() {
    if (!carrier_.joinable()) return;
    carrierStop_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(carrierWake_, &one, sizeof one);
    carrier_.join();
}

void HttpClient::deliver(Transfer& t) {
    // A completion that reset the engine or shut the client down drops the rest of this step's.
    if (t.epoch != epoch_.load()) return;
    HttpRequest* req = t.request;
    if (t.succeeded) {
        logTag(LogLevel::Info, "http", "%s %s: status %ld, %zu bytes", methodName(t.post), req->url().c_str(), t.status,
               t.received.size());
    } else {
        logTag(LogLevel::Warn, "http", "%s %s failed: %s", methodName(t.post), req->url().c_str(), t.error.c_str());
    }
    if (!req->completion()) return;
    auto* response = new HttpResponse;
    response->request_ = req;
    response->succeeded_ = t.succeeded;
    response->status_ = t.status;
    response->body_ = std::move(t.received);
    response->error_ = std::move(t.error);
    // A copy: the completion may replace the request's own.
    HttpRequest::Completion fn = req->completion();
    fn(this, response);
    response->release();
}

// No completion of what was sent so far runs any more; what waits to go on the wire is dropped.
void HttpClient::dropWaiting() {
    reclaim();
    epoch_.fetch_add(1);
    queue_.clear();
    ended_.clear();
}

void HttpClient::dropAll() {
    dropWaiting();
    if (active_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy_));
        active_.reset();
    }
    closeConnections();
}

void HttpClient::closeConnections() {
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    easy_ = nullptr;
    multi_ = nullptr;
    running_ = 0;
    holdsConnections_ = false;
}

void HttpClient::shutdown() {
    dropWaiting();
    // The transfer on the wire goes on to its end (its own time-outs bound it), without a completion.
    while (active_) {
        if (running_ > 0) curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, 1000, nullptr);
        harvest();
    }
    dropAll();
    hooked_ = false;
}

}  // namespace engine
