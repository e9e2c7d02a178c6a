#pragma once

// The game service behind a keep-alive HTTP/1.1 server of one thread that answers each request on
// its own event loop. The game's server hands every request from its loop to a worker and back:
// two thread wake-ups a request, the same for every client, which would make any client's figure
// on it mostly the server's. Requests are framed by Content-Length alone, as the clients measured
// here send them; anything else closes the connection.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/GameService.h"

namespace wareloft::netkit::bench {

class LoopServer {
public:
    // Serves on 127.0.0.1 at a free port from here until destroyed; port() is -1 when it could not.
    explicit LoopServer(wareloft::server::GameService& service) : service_(service) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 128) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length) != 0 ||
            ::pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        loop_ = std::thread([this] { run(); });
    }
    ~LoopServer() {
        if (loop_.joinable()) {
            char byte = 0;
            while (::write(stop_[1], &byte, 1) < 0 && errno == EINTR) {}
            loop_.join();
        }
        for (int fd : {listen_, stop_[0], stop_[1]})
            if (fd >= 0) ::close(fd);
    }
    LoopServer(const LoopServer&) = delete;
    LoopServer& operator=(const LoopServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    struct Connection {
        int fd = -1;
        std::string in;   // bytes read and not yet answered
        std::string out;  // the reply not yet written
        bool closing = false;
    };

    void run() {
        std::vector<Connection> connections;
        std::vector<pollfd> polled;
        for (;;) {
            polled.assign({{stop_[0], POLLIN, 0}, {listen_, POLLIN, 0}});
            for (const Connection& c : connections)
                polled.push_back({c.fd, static_cast<short>(c.out.empty() ? POLLIN : POLLOUT), 0});
            if (::poll(polled.data(), polled.size(), -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (polled[0].revents) break;
            for (size_t i = connections.size(); i-- > 0;) {
                if (polled[i + 2].revents && !step(connections[i])) {
                    ::close(connections[i].fd);
                    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            if (polled[1].revents & POLLIN) {
                int fd;
                while ((fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
                    int yes = 1;
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                    connections.push_back({fd, {}, {}, false});
                }
            }
        }
        for (const Connection& c : connections) ::close(c.fd);
    }

    // Reads what is there, answers every request read whole, writes what it can; false when the
    // connection is to be closed.
    bool step(Connection& c) {
        if (c.out.empty()) {
            char buffer[16 * 1024];
            ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (got == 0) return false;
            if (got < 0) return errno == EAGAIN || errno == EINTR;
            c.in.append(buffer, static_cast<size_t>(got));
            while (!c.closing && answer(c)) {}
        }
        while (!c.out.empty()) {
            ssize_t sent = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (sent < 0) return errno == EAGAIN || errno == EINTR;
            c.out.erase(0, static_cast<size_t>(sent));
        }
        return !c.closing;
    }

    // Answers the first request in c.in when it is there whole; false when it is not.
    bool answer(Connection& c) {
        size_t headEnd = c.in.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
            c.closing = c.in.size() > kMaxHead;
            return false;
        }
        std::string_view head(c.in.data(), headEnd + 2);
        long long length = -1;
        bool close = false;
        for (size_t at = head.find("\r\n") + 2; at < head.size();) {
            size_t end = head.find("\r\n", at);
            std::string_view line = head.substr(at, end - at);
            at = end + 2;
            size_t colon = line.find(':');
            std::string_view name = line.substr(0, colon);
            std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            auto is = [&](std::string_view want) {
                return name.size() == want.size() && strncasecmp(name.data(), want.data(), want.size()) == 0;
            };
            if (is("Content-Length")) {
                auto [stop, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
                if (ec != std::errc() || stop != value.data() + value.size() || length < 0) length = -2;
            } else if (is("Connection")) {
                close = value.size() == 5 && strncasecmp(value.data(), "close", 5) == 0;
            } else if (is("Transfer-Encoding")) {
                length = -2;
            }
        }
        if (length < 0 || static_cast<size_t>(length) > service_.options().maxBody) {
            c.closing = true;
            return false;
        }
        size_t bodyStart = headEnd + 4;
        if (c.in.size() - bodyStart < static_cast<size_t>(length)) return false;
        std::string reply = service_.handle(std::string_view(c.in).substr(bodyStart, static_cast<size_t>(length)));
        c.in.erase(0, bodyStart + static_cast<size_t>(length));
        char line[192];
        int size = std::snprintf(line, sizeof line,
                                 "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
                                 "Content-Length: %zu\r\n%s\r\n",
                                 reply.size(), close ? "Connection: close\r\n" : "");
        c.out.append(line, static_cast<size_t>(size)).append(reply);
        c.closing = close;
        return true;
    }

    static constexpr size_t kMaxHead = 16 * 1024;

    wareloft::server::GameService& service_;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = -1;
    std::thread loop_;
};

}  // namespace wareloft::netkit::bench
