#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/MainThread.h"
#include "engine/Object.h"

namespace engine {

class HttpClient;
class HttpResponse;

// One transfer: filled on the main thread, handed to HttpClient::send, which keeps it alive until
// its completion has run. The sender may drop its own reference right after send.
class HttpRequest : public Object {
public:
    enum class Type { Post, Get };
    using Completion = std::function<void(HttpClient*, HttpResponse*)>;

    // Reference count 1, not autoreleased.
    static HttpRequest* make() { return new HttpRequest; }
    bool init() { return true; }
    const char* typeName() const override { return "HttpRequest"; }

    void setType(Type type) { type_ = type; }
    Type type() const { return type_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& url() const { return url_; }
    // Whole lines, "Name: value".
    void setHeaders(std::vector<std::string> lines) { headers_ = std::move(lines); }
    const std::vector<std::string>& headers() const { return headers_; }
    void setBody(std::string bytes) { body_ = std::move(bytes); }
    void setBody(const char* data, std::size_t size) { body_.assign(data, size); }
    const std::string& body() const { return body_; }
    void setUserData(void* data) { userData_ = data; }
    void* userData() const { return userData_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    const std::string& tag() const { return tag_; }
    void setCompletion(Completion fn) { completion_ = std::move(fn); }
    const Completion& completion() const { return completion_; }

private:
    Type type_ = Type::Get;
    std::string url_;
    std::vector<std::string> headers_;
    std::string body_;
    void* userData_ = nullptr;
    std::string tag_;
    Completion completion_;
};

// Lives only while the completion runs.
class HttpResponse : public Object {
public:
    const char* typeName() const override { return "HttpResponse"; }

    HttpRequest* request() const { return request_; }
    // The transfer completed, whatever the status line said.
    bool succeeded() const { return succeeded_; }
    // The HTTP status, 0 when no response arrived.
    long status() const { return status_; }
    // Empty when the transfer failed.
    const std::string& body() const { return body_; }
    const std::string& errorText() const { return error_; }

private:
    friend class HttpClient;
    HttpRequest* request_ = nullptr;
    bool succeeded_ = false;
    long status_ = 0;
    std::string body_;
    std::string error_;
};

// The one shared client, on libcurl, carried by the main thread itself: one transfer at a time in
// send order, moved on in step 1 of each frame and while the main thread sleeps in
// MainThread::waitForPost, completions run in step 1 (while drawing is stopped, a thread carries
// the transfers and their completions wait for the frames). http and https only; https verifies the peer
// certificate and the host name; no redirects; bodies over 16 MiB fail. Connections are kept for
// the next transfer to the same server until the client shuts down or the engine is reset.
class HttpClient {
public:
    static constexpr std::size_t kMaxBodyBytes = std::size_t{16} * 1024 * 1024;

    static HttpClient& instance();

    // Seconds; read at the start of each transfer. The read time-out bounds the whole transfer.
    void setConnectTimeout(int seconds) { connectTimeout_.store(seconds); }
    void setReadTimeout(int seconds) { readTimeout_.store(seconds); }
    // On (the default), a connection to a server is kept for the next transfer to it; off, every
    // transfer opens its own and closes it. Read at the start of each transfer.
    void setKeepAlive(bool on) { keepAlive_.store(on); }
    int connectTimeout() const { return connectTimeout_.load(); }
    int readTimeout() const { return readTimeout_.load(); }

    // Main thread. Retains the request and starts its transfer if none is on the wire; the
    // completion runs in a later frame, never inside this call.
    void send(HttpRequest* request);

    // What an in-process transport answers for one transfer.
    struct Answer {
        bool succeeded = true;
        long status = 200;
        std::string body;
        std::string error;
    };
    // Answers every transfer in-process instead of on the wire, so that the readers of replies can
    // be driven fast and without a server (fuzz targets); the completion still runs in a later
    // frame, as a wire answer's does. Main thread; an empty function gives the wire back. An
    // engine reset keeps it.
    using Transport = std::function<Answer(const HttpRequest&)>;
    void setTransport(Transport transport) { transport_ = std::move(transport); }

    // Requests sent whose completion has not run yet (queued, on the wire or ended).
    std::size_t inFlight() const { return inFlight_.load(); }

    // Main thread. Lets the transfer on the wire end, drops the rest and every completion not yet
    // run, and closes the connections. A later send opens them again.
    void shutdown();

private:
    struct Transfer;

    HttpClient();
    ~HttpClient() = delete;  // lives until the process ends
    bool open();
    void startNext();
    void finishActive(int code);
    void harvest();
    void run();
    detail::TransfersWait wait(int wakeFd, std::chrono::nanoseconds timeout);
    void deliver(Transfer& transfer);
    void dropWaiting();
    void dropAll();
    void closeConnections();
    void setAway(bool away);
    void carryIfAway();
    void carry();
    void reclaim();

    std::atomic<int> connectTimeout_{30};
    std::atomic<int> readTimeout_{60};
    std::atomic<std::size_t> inFlight_{0};
    std::atomic<std::uint64_t> epoch_{0};
    std::atomic<bool> keepAlive_{true};
    Transport transport_;

    // Main thread only, all of it, but for the carrier's turns: while drawing is stopped no frame
    // moves the transfers on, so a thread of its own carries them from the main thread's hands
    // until the main thread takes them back (in any call of its own here).
    bool away_ = false;
    std::thread carrier_;
    std::atomic<bool> carrierStop_{false};
    int carrierWake_ = -1;
    void* multi_ = nullptr;  // holds the kept connections
    void* easy_ = nullptr;   // carries every transfer in turn
    int running_ = 0;        // transfers curl still carries, as its last perform said
    bool holdsConnections_ = false;
    bool hooked_ = false;  // into engine::shutdown
    std::deque<std::unique_ptr<Transfer>> queue_;
    std::unique_ptr<Transfer> active_;
    std::vector<std::unique_ptr<Transfer>> ended_;  // completions for the next step 1
};

}  // namespace engine
