/*
 * Runs the game server for tests, either inside the test process or as a child process. The
 * in-process form logs the action and result of each request, so a test can count what reached the
 * server. The child form learns its port from a file that the server writes. The administration
 * command runs in-process against a database file.
 */
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/Cli.h"
#include "server/GameService.h"
#include "server/HttpServer.h"

namespace netkit_test {

// The project's game server, in this process, on 127.0.0.1 and an ephemeral port.
class RealServer {
public:
    explicit RealServer(const std::string& dbPath, int64_t tokenTtl = 86400)
        : service_(options(dbPath, tokenTtl, this)), http_(service_) {
        // Port 0 lets the system choose a free one, and bind() returns the choice. A result of
        // zero or less makes listening() false.
        port_ = http_.bind("127.0.0.1", 0);
        http_.start();
    }
    ~RealServer() { http_.stop(); }

    bool listening() const { return port_ > 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // (action, result) of every request served, in order.
    std::vector<std::pair<std::string, int>> served() const {
        // Returns a copy made under the lock, so a caller can walk it while requests are still
        // being logged.
        std::lock_guard lock(mutex_);
        return served_;
    }
    int count(const std::string& action, int state) const {
        int n = 0;
        // Adds 1 only when both match: after ("a", 200), ("a", 401) and ("b", 200), count("a",
        // 200) is 1.
        for (const auto& [a, s] : served()) n += a == action && s == state;
        return n;
    }

private:
    static wareloft::server::ServiceOptions options(const std::string& db, int64_t ttl, RealServer* self) {
        wareloft::server::ServiceOptions o;
        o.dbPath = db;
        o.tokenTtl = ttl;
        o.randomSeed = 7;
        o.log = [self](std::string_view action, int state, int64_t) {
            // Runs during requests while a test may be reading the list, hence the lock.
            std::lock_guard lock(self->mutex_);
            self->served_.emplace_back(std::string(action), state);
        };
        return o;
    }

    // The lock and the list stand before the service and the HTTP server because the log call-back
    // uses them: members are built in this order and destroyed in reverse, so both outlast their
    // users.
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, int>> served_;
    wareloft::server::GameService service_;
    wareloft::server::HttpServer http_;
    int port_ = -1;
};

// The server's own administration command ("wareloft-server admin --db FILE ...").
inline int serverAdmin(const std::string& db, std::vector<std::string> command) {
    std::vector<std::string> args{"--db", db};
    args.insert(args.end(), command.begin(), command.end());
    std::ostringstream out, err;
    // The printed text is dropped and only the status reaches the caller.
    return wareloft::server::runAdmin(args, out, err);
}

// The built wareloft-server as a child process; stopped by its pid.
class ServerProcess {
public:
    ServerProcess(const std::string& exe, const std::string& db, const std::string& portFile) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(exe.c_str(), exe.c_str(), "--listen", "127.0.0.1:0", "--db", db.c_str(), "--port-file",
                    portFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls every 10 ms until the file holds a positive number. That number is taken as it is,
        // so the file must not hold a port from an earlier run. After 10 seconds without one,
        // port() stays 0.
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(portFile);
            if (in >> port_ && port_ > 0) break;
            port_ = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ServerProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // Waiting for the child to end reaps it and means it no longer uses the database once the
        // destructor returns.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace netkit_test
