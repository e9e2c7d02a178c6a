#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

#include "ServerHarness.h"
#include "server/ResultCodes.h"

using namespace wareloft::server;
using namespace wareloft::server::test;
using namespace std::chrono_literals;

namespace {

// Far longer than any test takes: a result that waits this long is a failure, not a slow machine.
constexpr auto kPatience = 20s;

// A bare TCP client, so a test can hold a connection idle or feed it a byte at a time.
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // True when the server ended the connection (end of stream or reset) within the wait.
    bool closedByServer(std::chrono::milliseconds wait = kPatience) {
        auto until = std::chrono::steady_clock::now() + wait;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
        }
        return false;
    }
    // One reply's body; empty when none came whole within the wait.
    std::string reply(std::chrono::milliseconds wait = kPatience) {
        auto until = std::chrono::steady_clock::now() + wait;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < until) {
            auto end = pending_.find("\r\n\r\n");
            if (end != std::string::npos) {
                auto at = pending_.find("Content-Length: ");
                if (at != std::string::npos && at < end) {
                    size_t length = std::stoul(pending_.substr(at + 16));
                    if (pending_.size() >= end + 4 + length) {
                        std::string body = pending_.substr(end + 4, length);
                        pending_.erase(0, end + 4 + length);
                        return body;
                    }
                }
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            pending_.append(buffer, static_cast<size_t>(n));
        }
        return {};
    }

private:
    int fd_ = -1;
    std::string pending_;
};

// Sends one byte to each of its clients every interval until it is destroyed: clients that
// are never quite silent, so no read time-out of a thread-per-connection server ends them.
class Trickle {
public:
    Trickle(std::vector<RawClient*> clients, std::chrono::milliseconds interval)
        : thread_([this, clients, interval] {
              std::unique_lock lock(mutex_);
              while (!wake_.wait_for(lock, interval, [&] { return done_; }))
                  for (RawClient* c : clients) c->send("a");
          }) {}
    ~Trickle() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

std::string post(const std::string& body, const std::string& contentType = "application/json; charset=utf-8") {
    return "POST /game HTTP/1.1\r\nHost: x\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string chunked(const std::string& body, size_t chunk) {
    std::string out = "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[32];
    for (size_t at = 0; at < body.size(); at += chunk) {
        std::string part = body.substr(at, chunk);
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

int stateOf(const std::string& body) {
    rapidjson::Document d;
    d.Parse(body.c_str());
    return ServerHarness::state(d);
}

class Http : public ::testing::Test {
protected:
    void startWith(HttpOptions limits) {
        h.limits = limits;
        h.start();
        player = h.signIn("dev-http");
        ASSERT_FALSE(player.token.empty());
    }
    std::string getSave() const {
        return envelope("user.getSave", "{\"uid\":" + std::to_string(player.uid) + "}", &player.token);
    }
    ServerHarness h{"http"};
    Player player;
};

}  // namespace

// Connections that hardly ever send, outnumbering the event loops many times over, must
// not hold up a client that asks something; their time-outs are set far beyond the test.
TEST_F(Http, IdleConnectionsHoldNoWorker) {
    HttpOptions limits;
    limits.keepAliveSeconds = 600;
    limits.headerTimeout = 600s;
    limits.threads = 2;
    startWith(limits);
    std::vector<std::unique_ptr<RawClient>> idle;
    std::vector<RawClient*> slow;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<RawClient>(h.port()));
        ASSERT_TRUE(idle.back()->connected());
        // Half stay silent, half are half-way through their headers.
        if (i % 2 == 0) continue;
        ASSERT_TRUE(idle.back()->send("POST / HTTP/1.1\r\nX-Pad: "));
        slow.push_back(idle.back().get());
    }
    Trickle trickle(slow, 200ms);
    for (int i = 0; i < 5; ++i) {
        RawClient fresh(h.port());
        ASSERT_TRUE(fresh.send(post(getSave())));
        EXPECT_EQ(stateOf(fresh.reply()), kNoSave);
    }
}

// A client feeding its request a byte at a time is dropped once its headers or its body
// take longer than allowed; others are served meanwhile.
TEST_F(Http, SlowClientsAreDroppedAndOthersServed) {
    HttpOptions limits;
    limits.headerTimeout = 1s;
    limits.bodyTimeout = 1s;
    limits.keepAliveSeconds = 600;
    startWith(limits);
    struct Case {
        const char* name;
        std::string head;     // sent at once
        std::string trickle;  // then one byte each 100 ms
    } cases[] = {
        {"headers", "POST / HTTP/1.1\r\nHost: x\r\nX-Slow: ", std::string(400, 'a')},
        {"body", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 400\r\n\r\n", std::string(400, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient slow(h.port());
        ASSERT_TRUE(slow.send(c.head));
        bool dropped = false;
        auto until = std::chrono::steady_clock::now() + kPatience;
        for (size_t i = 0; i < c.trickle.size() && !dropped && std::chrono::steady_clock::now() < until; ++i) {
            if (!slow.send(c.trickle.substr(i, 1))) dropped = true;
            else dropped = slow.closedByServer(100ms);
            if (i % 5 == 0) {
                RawClient other(h.port());
                ASSERT_TRUE(other.send(post(getSave())));
                EXPECT_EQ(stateOf(other.reply()), kNoSave);
            }
        }
        EXPECT_TRUE(dropped);
    }
}

TEST_F(Http, SilentKeepAliveConnectionsAreClosed) {
    HttpOptions limits;
    limits.keepAliveSeconds = 1;
    startWith(limits);
    RawClient client(h.port());
    ASSERT_TRUE(client.send(post(getSave())));
    EXPECT_EQ(stateOf(client.reply()), kNoSave);
    EXPECT_TRUE(client.closedByServer());
}

TEST_F(Http, ConnectionsPerAddressAreBounded) {
    HttpOptions limits;
    limits.maxConnectionsPerAddress = 4;
    limits.keepAliveSeconds = 600;
    limits.headerTimeout = 600s;
    startWith(limits);
    // The harness's own client keeps one of the four.
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(h.port()));
        ASSERT_TRUE(held.back()->send(post(getSave())));
        ASSERT_EQ(stateOf(held.back()->reply()), kNoSave);
    }
    RawClient over(h.port());
    over.send(post(getSave()));
    EXPECT_TRUE(over.closedByServer());
    // A place given back is a place to take.
    held.pop_back();
    bool served = false;
    for (auto until = std::chrono::steady_clock::now() + kPatience;
         !served && std::chrono::steady_clock::now() < until;) {
        RawClient again(h.port());
        served = again.send(post(getSave())) && stateOf(again.reply(2s)) == kNoSave;
    }
    EXPECT_TRUE(served);
}

// The body is read whole whatever its content type or transfer coding, up to the cap.
TEST_F(Http, BodiesOfAnyTypeAndCodingUpToTheCap) {
    startWith({});
    std::string upload = envelope("user.uploadSave", ServerHarness::uploadMembers(3, 40), &player.token);
    std::string big(200 * 1024, 'x');
    std::string bigUpload =
        envelope("user.uploadSave",
                 "{\"snapshot\":{\"profile\":{\"name\":\"Big\"}},\"saveStr\":\"{\\\"pad\\\":\\\"" + big + "\\\"}\"}",
                 &player.token);
    std::string overCap =
        envelope("user.getSave", "{\"pad\":\"" + std::string(h.options.maxBody, 'p') + "\"}", &player.token);
    struct Case {
        const char* name;
        std::string request;
        int state;
    } cases[] = {
        {"json type", post(upload), kOk},
        {"form-encoded", post(bigUpload, "application/x-www-form-urlencoded"), kOk},
        {"no type",
         "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(bigUpload.size()) + "\r\n\r\n" + bigUpload,
         kOk},
        {"multipart type", post(getSave(), "multipart/form-data; boundary=x"), kOk},
        {"chunked", chunked(bigUpload, 1000), kOk},
        {"chunked in one", chunked(getSave(), 1 << 20), kOk},
        {"over the cap", post(overCap), kBodyTooLarge},
        {"chunked over the cap", chunked(overCap, 64 * 1024), kBodyTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(h.port());
        std::thread writer([&] { client.send(c.request); });
        std::string body = client.reply();
        writer.join();
        int state = stateOf(body);
        if (c.state == kOk && state == kNoSave) state = kOk;  // a read before any upload
        EXPECT_EQ(state, c.state) << body.substr(0, 200);
    }
    auto save = h.call("user.getSave", "{\"uid\":" + std::to_string(player.uid) + "}", player);
    ASSERT_EQ(ServerHarness::state(save), kOk);
    EXPECT_NE(std::string(save["saveStr"].GetString()).find(big), std::string::npos);
}

// Clients holding keep-alive connections, idle or half-way through a request, do not
// hold up the stop.
TEST_F(Http, StopEndsWhateverTheClientsHold) {
    HttpOptions limits;
    limits.keepAliveSeconds = 600;
    limits.headerTimeout = 600s;
    limits.bodyTimeout = 600s;
    startWith(limits);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<RawClient>(h.port()));
        ASSERT_TRUE(clients.back()->send(post(getSave())));
        ASSERT_EQ(stateOf(clients.back()->reply()), kNoSave);
    }
    RawClient halfway(h.port());
    halfway.send("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n{");
    {
        Trickle trickle({&halfway}, 100ms);
        auto stopped = std::async(std::launch::async, [&] { h.stopHttp(); });
        ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
    }
    for (auto& c : clients) EXPECT_TRUE(c->closedByServer());
    EXPECT_TRUE(halfway.closedByServer());
}

namespace {

// Everything the server sends on a connection until it closes it; empty with "<open>" when
// it is still open after the wait.
std::string untilClosed(RawClient& client, std::chrono::milliseconds wait = kPatience) {
    std::string all;
    auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        std::string body = client.reply(100ms);
        if (!body.empty()) all += "<reply>" + body;
        if (client.closedByServer(100ms)) return all;
    }
    return all + "<open>";
}

}  // namespace

// A request whose end two readers could place differently is refused with one JSON reply,
// and the connection ends there: whatever follows is never taken as a request of its own.
TEST_F(Http, RequestsOfAmbiguousLengthAreRefusedOnceAndTheConnectionClosed) {
    startWith({});
    // What would run if the bytes after the declared end were read as a request.
    std::string smuggled = post(envelope("user.uploadSave", ServerHarness::uploadMembers(9, 9), &player.token));
    std::string inner = getSave();
    std::string length = std::to_string(inner.size());
    struct Case {
        const char* name;
        std::string head;  // up to the blank line; the body and the smuggled request follow
        bool chunkedBody;
    } cases[] = {
        {"two lengths that differ", "Content-Length: " + length + "\r\nContent-Length: 3\r\n", false},
        {"the same length twice", "Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n", false},
        {"a length with chunked", "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", true},
        {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", true},
        {"a coding other than chunked", "Transfer-Encoding: gzip, chunked\r\n", true},
        {"white space before the colon", "Content-Length : " + length + "\r\n", false},
    };
    auto check = [&](const std::string& name, const std::string& request) {
        SCOPED_TRACE(name);
        RawClient client(h.port());
        ASSERT_TRUE(client.send(request));
        EXPECT_EQ(untilClosed(client), "<reply>{\"__state\":601}");
    };
    for (const auto& c : cases) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", inner.size());
        std::string body = c.chunkedBody ? size + inner + "\r\n0\r\n\r\n" : inner;
        check(c.name, "POST / HTTP/1.1\r\nHost: x\r\n" + c.head + "\r\n" + body + smuggled);
    }
    check("HTTP/1.1 without a host", "POST / HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\n" + inner + smuggled);
    check("two hosts",
          "POST / HTTP/1.1\r\nHost: x\r\nHost: y\r\nContent-Length: " + length + "\r\n\r\n" + inner + smuggled);
    auto save = h.call("user.getSave", "{\"uid\":" + std::to_string(player.uid) + "}", player);
    EXPECT_EQ(ServerHarness::state(save), kNoSave) << h.lastBody;

    // HTTP/1.0 needs no host, and a plain request still keeps its connection.
    RawClient old(h.port());
    ASSERT_TRUE(old.send("POST / HTTP/1.0\r\nContent-Length: " + length + "\r\n\r\n" + inner));
    EXPECT_EQ(stateOf(old.reply()), kNoSave);
    RawClient plain(h.port());
    ASSERT_TRUE(plain.send(post(inner) + post(inner)));
    EXPECT_EQ(stateOf(plain.reply()), kNoSave);
    EXPECT_EQ(stateOf(plain.reply()), kNoSave);
}

// Bodies being read and what reading them takes share one bound: a request beyond it is
// answered 618 at its end, while smaller ones go on being served and the memory of a request
// that ended, answered or dropped, serves the next.
TEST_F(Http, RequestsBeyondTheRequestMemoryAreAnsweredBusy) {
    HttpOptions limits;
    limits.requestMemory = 12u << 20;
    h.options.maxSave = 64 * 1024;
    startWith(limits);
    auto announce = [](size_t length) {
        return "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n{";
    };
    // Three bodies of 3 MiB on their way hold 9 MiB.
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < 3; ++i) {
        holders.push_back(std::make_unique<RawClient>(h.port()));
        ASSERT_TRUE(holders.back()->send(announce(3u << 20)));
    }
    std::this_thread::sleep_for(200ms);
    std::string big(3u << 20, ' ');
    {
        RawClient late(h.port());
        std::thread writer([&] { late.send(announce(big.size() + 1) + big); });
        EXPECT_EQ(stateOf(late.reply()), kServerBusy);
        writer.join();
    }
    // A small request still fits beside them.
    RawClient small(h.port());
    ASSERT_TRUE(small.send(post(getSave())));
    EXPECT_EQ(stateOf(small.reply()), kNoSave);
    // Once the holders have gone, a body that is no longer beyond the bound is read and answered.
    holders.clear();
    std::string half(400 * 1024, ' ');
    for (int attempt = 0; attempt < 100; ++attempt) {
        RawClient again(h.port());
        ASSERT_TRUE(again.send(announce(half.size() + 1) + half));
        int state = stateOf(again.reply());
        if (state == kServerBusy && attempt < 99) {
            std::this_thread::sleep_for(20ms);  // the server has yet to see the holders' ends
            continue;
        }
        EXPECT_EQ(state, kMalformedRequest);
        break;
    }
}

namespace {

// Holds the service's next look at the clock, that is the next request, until opened: a request
// that takes as long as the test wants, wherever the storage is.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false, holding = false, open = false;

    // Stands in for the service's clock, which every authenticated request reads.
    void pass() {
        std::unique_lock lock(mutex);
        if (!armed) return;
        armed = false;
        holding = true;
        changed.notify_all();
        changed.wait_for(lock, kPatience, [&] { return open; });
    }
    bool waitHolding() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return holding; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

}  // namespace

// A request that takes long holds up no other client of the same event loop: another worker
// answers them meanwhile.
TEST_F(Http, ASlowRequestHoldsUpNoClientOfItsLoop) {
    Gate gate;
    auto clock = h.options.clock;
    h.options.clock = [&gate, clock] {
        gate.pass();
        return clock();
    };
    HttpOptions limits;
    limits.threads = 1;
    limits.workers = 2;
    startWith(limits);
    {
        std::lock_guard lock(gate.mutex);
        gate.armed = true;
    }
    RawClient slow(h.port());
    ASSERT_TRUE(slow.send(post(getSave())));
    ASSERT_TRUE(gate.waitHolding());
    for (int i = 0; i < 3; ++i) {
        RawClient other(h.port());
        ASSERT_TRUE(other.send(post(getSave())));
        EXPECT_EQ(stateOf(other.reply(5s)), kNoSave) << "request " << i << " waited behind the slow one";
    }
    gate.release();
    EXPECT_EQ(stateOf(slow.reply()), kNoSave);
}

// A stop waits for the request that runs and never runs those still waiting for a worker: they
// hear the busy code or nothing, as the stop closes their connections. It ends all the same.
TEST_F(Http, StopFinishesWhatRunsAndNeverRunsWhatWaits) {
    Gate gate;
    auto clock = h.options.clock;
    h.options.clock = [&gate, clock] {
        gate.pass();
        return clock();
    };
    HttpOptions limits;
    limits.workers = 1;
    startWith(limits);
    {
        std::lock_guard lock(gate.mutex);
        gate.armed = true;
    }
    auto upload = [&](int deep) {
        return post(envelope("user.uploadSave", ServerHarness::uploadMembers(deep, deep), &player.token));
    };
    RawClient running(h.port());
    ASSERT_TRUE(running.send(upload(1)));
    ASSERT_TRUE(gate.waitHolding());
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (int deep = 2; deep <= 4; ++deep) {
        waiting.push_back(std::make_unique<RawClient>(h.port()));
        ASSERT_TRUE(waiting.back()->send(upload(deep)));
    }
    std::this_thread::sleep_for(200ms);  // read and queued behind the one that runs
    auto stopped = std::async(std::launch::async, [&] { h.stopHttp(); });
    EXPECT_EQ(stopped.wait_for(300ms), std::future_status::timeout) << "the stop did not wait for the running request";
    gate.release();
    ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
    for (auto& c : waiting) {
        std::string reply = c->reply(2s);
        if (!reply.empty()) {
            EXPECT_EQ(stateOf(reply), kServerBusy) << reply;
        }
    }
    rapidjson::Document saved;
    saved.Parse(h.service().handle(getSave()).c_str());
    ASSERT_EQ(ServerHarness::state(saved), kOk);
    EXPECT_NE(std::string(saved["saveStr"].GetString()).find("\"deep\":1}"), std::string::npos)
        << saved["saveStr"].GetString();
}
