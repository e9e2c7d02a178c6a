#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/HttpClient.h"
#include "engine/TestHooks.h"

namespace netkit_test {

// The engine's client keeps its connections open between transfers, and a cpp-httplib server's
// stop waits for a kept connection to time out: the client lets go of them first.
inline void closeClientConnections() { engine::HttpClient::instance().shutdown(); }

// A cpp-httplib server on 127.0.0.1 and an ephemeral port, serving on its own thread. Routes are
// added before start().
class LoopbackServer {
public:
    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LoopbackServer() {
        if (!thread_.joinable()) return;
        closeClientConnections();
        server_.stop();
        thread_.join();
    }
    httplib::Server& http() { return server_; }
    int port() const { return port_; }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Accepts connections into its backlog and never answers: the peer waits for ever.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port nothing listens on (bound, then closed).
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Runs frames until every HTTP completion has run, or the real time runs out.
inline bool drainHttp(double seconds = 10) {
    return engine::test::pumpUntil([] { return engine::HttpClient::instance().inFlight() == 0; }, seconds);
}

}  // namespace netkit_test
