#include "server/HttpServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>

#include "server/GameService.h"
#include "server/ResultCodes.h"

namespace wareloft::server {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

}  // namespace

HttpServer::HttpServer(GameService& service) : service_(service), http_(std::make_unique<httplib::Server>()) {
    // A little room over the cap, so the service itself answers a body that is just too big.
    http_->set_payload_max_length(service_.options().maxBody + 1);
    // Small replies go out at once instead of waiting for the peer's delayed acknowledgement.
    http_->set_tcp_nodelay(true);
    http_->set_socket_options([this](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket_ = sock;
    });
    http_->set_read_timeout(10, 0);
    http_->set_write_timeout(10, 0);
    http_->set_keep_alive_timeout(10);
    http_->set_keep_alive_max_count(100000);
    http_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_content(service_.handle(req.body), kJsonType);
    });
    auto refuse = [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(service_.reject(kMalformedRequest), kJsonType);
    };
    http_->Get(".*", refuse);
    http_->Put(".*", refuse);
    http_->Patch(".*", refuse);
    http_->Delete(".*", refuse);
    http_->Options(".*", refuse);
    http_->set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request&, httplib::Response& res) {
            int state = res.status == 413 ? kBodyTooLarge : kMalformedRequest;
            res.status = 200;
            res.set_content(service_.reject(state), kJsonType);
            return httplib::Server::HandlerResponse::Handled;
        }));
    http_->set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 200;
        res.set_content(service_.reject(kServerError), kJsonType);
    });
}

HttpServer::~HttpServer() {
    stop();
}

int HttpServer::bind(const std::string& host, int port) {
    if (port == 0) {
        port_ = http_->bind_to_any_port(host);
    } else {
        port_ = http_->bind_to_port(host, port) ? port : -1;
    }
    // The HTTP layer listens with a backlog of 5; a burst of clients connecting at once
    // would lose SYNs and wait a second for the retry. Linux lets a second listen() raise it.
    if (port_ >= 0 && listenSocket_ >= 0) ::listen(listenSocket_, 128);
    return port_;
}

bool HttpServer::run() { return http_->listen_after_bind(); }

void HttpServer::start() {
    finished_ = false;
    thread_ = std::thread([this] {
        run();
        finished_ = true;
    });
    // A stop() that came before the accept loop began would be lost, so wait for it.
    while (!http_->is_running() && !finished_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpServer::stop() {
    http_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace wareloft::server
