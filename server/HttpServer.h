#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace wareloft::server {

class GameService;

// Serves a GameService over HTTP: every POST, on any path, is one request; every
// other method and every request the HTTP layer refuses gets a failure reply. Replies
// always go out under HTTP 200, since the client reads only the body.
class HttpServer {
public:
    explicit HttpServer(GameService& service);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Port 0 picks a free port. Returns the bound port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when the server could not serve.
    bool run();
    // run() on a thread of its own.
    void start();
    void stop();
    int port() const { return port_; }

private:
    GameService& service_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = -1;
    int listenSocket_ = -1;
    std::atomic<bool> finished_{false};
};

}  // namespace wareloft::server
