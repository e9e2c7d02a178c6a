#include "server/HttpServer.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "server/GameService.h"
#include "server/ResultCodes.h"

namespace wareloft::server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr int kListenBacklog = 1024;
// Descriptors kept free of clients: the database, the log, the daemon's own.
constexpr long kReservedDescriptors = 64;
// Each open connection holds this for its headers and its reads, so it bounds what idle
// clients cost: the game's headers take a few hundred bytes.
constexpr size_t kConnectionMemory = 8 * 1024;
// Reading a body into a document takes up to this many bytes per byte of it (a flat array of
// zeros, the worst case, takes about 18), and building a reply up to this many per byte of the
// largest save it can carry.
constexpr size_t kReadingPerByte = 20;
constexpr size_t kReplyPerSaveByte = 8;
constexpr auto kSweepInterval = std::chrono::milliseconds(100);

enum class Phase { Waiting, Body, Handling, Replying };

long openFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    return limit.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(limit.rlim_cur);
}

}  // namespace

long raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return openFileLimit();
}

// One client connection, from accept to close: when its current phase began, so the
// sweeper can drop a client that takes too long over its headers or its body. The connection's
// own event loop writes the two and the sweeper reads them, without the server's lock: every
// loop would take it several times a request, and wait while the sweeper walks all connections.
struct HttpServer::Connection {
    int fd = -1;
    std::atomic<Phase> phase{Phase::Waiting};
    std::atomic<Clock::rep> since{Clock::now().time_since_epoch().count()};
    bool dropped = false;  // the sweeper's own, under the lock
};

struct HttpServer::Request {
    std::string body;
    bool refused = false;   // not a POST
    bool tooLarge = false;  // over the cap: the rest is read and thrown away
    bool busy = false;      // beyond the request memory: the rest is read and thrown away
    size_t held = 0;        // of the request memory, given back when the request ends
    bool handled = false;   // a worker ran it: its reply waits to be queued
    std::string reply;
};

namespace {

// The headers that say where a request ends, as the client sent them.
struct Framing {
    int lengths = 0;
    int codings = 0;
    int hosts = 0;
    bool chunked = true;  // every Transfer-Encoding is exactly "chunked"
    bool spaced = false;  // a name with white space in it, as in "Content-Length :"

    static MHD_Result count(void* cls, MHD_ValueKind, const char* key, const char* value) {
        auto& f = *static_cast<Framing*>(cls);
        f.spaced = f.spaced || std::strpbrk(key, " \t") != nullptr;
        if (strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) ++f.lengths;
        if (strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0) ++f.hosts;
        if (strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0) {
            ++f.codings;
            f.chunked = f.chunked && value && strcasecmp(value, "chunked") == 0;
        }
        return MHD_YES;
    }

    // A request whose end two readers could place differently: behind a proxy that reads it
    // otherwise, the rest of its bytes would be taken as another client's request.
    static bool ambiguous(MHD_Connection* c, const char* version) {
        Framing f;
        MHD_get_connection_values(c, MHD_HEADER_KIND, &Framing::count, &f);
        bool needsHost = version && std::strcmp(version, MHD_HTTP_VERSION_1_0) != 0;
        return f.spaced || f.lengths > 1 || f.codings > 1 || (f.codings == 1 && (f.lengths > 0 || !f.chunked)) ||
               f.hosts > 1 || (needsHost && f.hosts == 0);
    }
};

}  // namespace

struct HttpCallbacks {
    static HttpServer::Connection* connectionOf(MHD_Connection* c) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<HttpServer::Connection*>(info->socket_context) : nullptr;
    }

    // The start first: a sweeper that sees the new phase never pairs it with the last one's start.
    static void enter(HttpServer&, MHD_Connection* c, Phase phase) {
        HttpServer::Connection* conn = connectionOf(c);
        if (!conn) return;
        conn->since.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        conn->phase.store(phase, std::memory_order_release);
    }

    // close: the connection ends after the reply, since what follows cannot be told apart.
    // The reply's text is handed over whole, not copied: the daemon frees it once it is sent.
    static MHD_Result reply(MHD_Connection* c, std::string text, bool close = false) {
        auto* owned = new std::string(std::move(text));
        MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
            owned->size(), owned->data(), [](void* cls) { delete static_cast<std::string*>(cls); }, owned);
        if (!response) {
            delete owned;
            return MHD_NO;
        }
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kJsonType);
        if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        MHD_Result queued = MHD_queue_response(c, MHD_HTTP_OK, response);
        MHD_destroy_response(response);
        return queued;
    }

    // Queues a reply; from here the connection's clock runs for the client to take it.
    static MHD_Result answer(HttpServer& self, MHD_Connection* c, std::string text, bool close = false) {
        MHD_Result queued = reply(c, std::move(text), close);
        enter(self, c, Phase::Replying);
        return queued;
    }

    static MHD_Result onRequest(void* cls, MHD_Connection* c, const char*, const char* method, const char* version,
                                const char* upload, size_t* uploadSize, void** context) {
        auto& self = *static_cast<HttpServer*>(cls);
        auto* request = static_cast<HttpServer::Request*>(*context);
        try {
            size_t cap = self.service_.options().maxBody;
            if (!request) {
                request = new HttpServer::Request;
                *context = request;
                enter(self, c, Phase::Body);
                if (Framing::ambiguous(c, version))
                    return answer(self, c, self.service_.reject(kMalformedRequest), true);
                request->refused = std::strcmp(method, MHD_HTTP_METHOD_POST) != 0;
                // A body announced over the cap is not kept at all; one within it is held whole
                // from the start, or not at all when the request memory has no room for it.
                if (const char* length =
                        MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
                    unsigned long long announced = std::strtoull(length, nullptr, 10);
                    if (announced > cap) {
                        request->tooLarge = true;
                    } else if (!request->refused && announced > 0) {
                        request->busy = !self.take(announced);
                        if (!request->busy) {
                            request->held = announced;
                            request->body.reserve(announced);
                        }
                    }
                }
                return MHD_YES;
            }
            if (*uploadSize != 0) {
                if (!request->refused && !request->tooLarge && !request->busy) {
                    size_t size = request->body.size() + *uploadSize;
                    if (size > cap) {
                        request->tooLarge = true;
                        std::string().swap(request->body);
                    } else if (size > request->held && !self.take(size - request->held)) {
                        request->busy = true;
                        std::string().swap(request->body);
                    } else {
                        request->held = std::max(request->held, size);
                        request->body.append(upload, *uploadSize);
                    }
                }
                *uploadSize = 0;
                return MHD_YES;
            }
            if (request->handled) {
                std::string text = std::move(request->reply);
                return answer(self, c, text.empty() ? self.service_.reject(kServerError) : std::move(text));
            }
            enter(self, c, Phase::Handling);
            if (request->refused) return answer(self, c, self.service_.reject(kMalformedRequest));
            if (request->tooLarge) return answer(self, c, self.service_.reject(kBodyTooLarge));
            // The daemon calls again once a worker has the reply.
            if (self.dispatch(c, request)) return MHD_YES;
            self.handle(*request);
            return answer(self, c, std::move(request->reply));
        } catch (const std::exception&) {
            return reply(c, self.service_.reject(kServerError));
        }
    }

    static void onCompleted(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
        auto* request = static_cast<HttpServer::Request*>(*context);
        if (request) static_cast<HttpServer*>(cls)->give(request->held);
        delete request;
        *context = nullptr;
        enter(*static_cast<HttpServer*>(cls), c, Phase::Waiting);
    }

    static void onConnection(void* cls, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode event) {
        auto& self = *static_cast<HttpServer*>(cls);
        std::lock_guard lock(self.mutex_);
        if (event == MHD_CONNECTION_NOTIFY_STARTED) {
            auto conn = std::make_unique<HttpServer::Connection>();
            if (const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD))
                conn->fd = info->connect_fd;
            *socketContext = conn.get();
            self.connections_.insert(conn.release());
        } else if (auto* conn = static_cast<HttpServer::Connection*>(*socketContext)) {
            // The daemon closes the descriptor only after this returns, so the sweeper,
            // which holds the same lock, never shuts down a descriptor reused by another.
            self.connections_.erase(conn);
            delete conn;
            *socketContext = nullptr;
        }
    }
};

HttpServer::HttpServer(GameService& service, HttpOptions options) : service_(service), options_(options) {
    long room = openFileLimit() - kReservedDescriptors;
    options_.maxConnections =
        static_cast<int>(std::clamp<long>(std::min<long>(options_.maxConnections, room), 1, 1L << 20));
    if (options_.threads <= 0) options_.threads = std::max(1, service_.options().connections);
    // The daemon shares its connection limit out among its event loops; a loop left with none
    // never lets the daemon stop.
    options_.threads = std::min(options_.threads, options_.maxConnections);
    if (options_.workers <= 0) options_.workers = std::max(1, service_.options().connections);
}

HttpServer::~HttpServer() {
    stop();
    std::lock_guard lock(mutex_);
    if (listenSocket_ >= 0) ::close(listenSocket_);
}

int HttpServer::bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    std::lock_guard lock(mutex_);
    if (listenSocket_ >= 0) ::close(listenSocket_);
    listenSocket_ = fd;
    return port_;
}

bool HttpServer::startDaemon() {
    std::lock_guard lock(mutex_);
    if (stopped_ || daemon_) return true;
    if (listenSocket_ < 0) return false;
    // Without its own wake-up channel a single event loop sees the stop only at its next time-out.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_ALLOW_SUSPEND_RESUME;
    // The loops only read and write: a request runs on a worker, so the clients a loop holds never
    // wait on one another's storage, and whichever worker is free takes the oldest request.
    {
        std::lock_guard jobs(jobsMutex_);
        workersStopping_ = false;
    }
    for (int i = 0; i < options_.workers; ++i) workers_.emplace_back([this] { work(); });
    MHD_OptionItem pool[] = {{MHD_OPTION_THREAD_POOL_SIZE, options_.threads, nullptr}, {MHD_OPTION_END, 0, nullptr}};
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &HttpCallbacks::onRequest, this, MHD_OPTION_LISTEN_SOCKET, listenSocket_,
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(options_.maxConnections), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        static_cast<unsigned>(std::max(0, options_.maxConnectionsPerAddress)), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(std::max(1, options_.keepAliveSeconds)), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        kConnectionMemory, MHD_OPTION_NOTIFY_COMPLETED, &HttpCallbacks::onCompleted, this, MHD_OPTION_NOTIFY_CONNECTION,
        &HttpCallbacks::onConnection, this, MHD_OPTION_ARRAY, options_.threads > 1 ? pool : pool + 1, MHD_OPTION_END);
    if (!daemon_) return false;
    // The daemon owns the listening socket from here on and closes it when it stops.
    listenSocket_ = -1;
    sweeper_ = std::thread([this] { sweep(); });
    return true;
}

void HttpServer::sweep() {
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, kSweepInterval, [&] { return stopped_; })) {
        auto now = Clock::now();
        for (Connection* conn : connections_) {
            Phase phase = conn->phase.load(std::memory_order_acquire);
            if (conn->dropped || conn->fd < 0 || phase == Phase::Handling) continue;
            // A reply not taken within the body's time holds the request memory no longer.
            auto limit = phase == Phase::Waiting ? options_.headerTimeout : options_.bodyTimeout;
            Clock::time_point since{Clock::duration(conn->since.load(std::memory_order_relaxed))};
            if (now - since < limit) continue;
            // The daemon sees the end of the stream and closes the connection in its own loop.
            ::shutdown(conn->fd, SHUT_RDWR);
            conn->dropped = true;
        }
    }
}

bool HttpServer::run() {
    if (!startDaemon()) return false;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_; });
    return true;
}

void HttpServer::start() { startDaemon(); }

bool HttpServer::dispatch(MHD_Connection* c, Request* request) {
    {
        std::lock_guard lock(jobsMutex_);
        if (workersStopping_) return false;
        // Suspended before it is queued, so a worker never resumes it first.
        MHD_suspend_connection(c);
        jobs_.push_back({c, request});
    }
    jobsChanged_.notify_one();
    return true;
}

void HttpServer::work() {
    std::unique_lock lock(jobsMutex_);
    for (;;) {
        jobsChanged_.wait(lock, [&] { return workersStopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        Job job = jobs_.front();
        jobs_.pop_front();
        bool stopping = workersStopping_;
        lock.unlock();
        // What was still waiting when the stop came is not run: the client hears that it was not.
        try {
            if (stopping) {
                job.request->handled = true;
                job.request->reply = service_.reject(kServerBusy);
            } else {
                handle(*job.request);
            }
        } catch (const std::exception&) {
            // Out of memory: the loop answers with the failure code.
            job.request->reply.clear();
        }
        MHD_resume_connection(job.connection);
        lock.lock();
    }
}

void HttpServer::handle(Request& request) {
    request.handled = true;
    size_t reading = kReadingPerByte * request.body.size() + kReplyPerSaveByte * service_.options().maxSave;
    if (request.busy || !take(reading)) {
        request.reply = service_.reject(kServerBusy);
        return;
    }
    std::string text;
    try {
        text = service_.handle(request.body);
    } catch (...) {
        give(reading);
        request.reply = service_.reject(kServerError);
        return;
    }
    // From here the request holds only its reply, until the reply is sent.
    std::string().swap(request.body);
    give(reading + request.held);
    held_ += text.size();
    request.held = text.size();
    request.reply = std::move(text);
}

bool HttpServer::take(size_t bytes) {
    size_t now = held_.load();
    do {
        if (bytes > options_.requestMemory || now > options_.requestMemory - bytes) return false;
    } while (!held_.compare_exchange_weak(now, now + bytes));
    return true;
}

void HttpServer::stop() {
    std::lock_guard once(stopMutex_);
    MHD_Daemon* daemon = nullptr;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        daemon = daemon_;
        daemon_ = nullptr;
    }
    changed_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
    // Every suspended connection is resumed before the daemon stops, which it requires: the
    // workers finish what they run and answer what waits, and from here a loop runs a request itself.
    {
        std::lock_guard lock(jobsMutex_);
        workersStopping_ = true;
    }
    jobsChanged_.notify_all();
    for (auto& worker : workers_) worker.join();
    workers_.clear();
    if (daemon) MHD_stop_daemon(daemon);
}

}  // namespace wareloft::server
