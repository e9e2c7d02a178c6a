#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace wareloft::server {

class GameService;

// What a client may hold of the server. Idle and slow connections cost a socket and a
// little memory, never a worker; these bound how much of that one client can take.
struct HttpOptions {
    int maxConnections = 10000;          // all clients together; lowered to fit the open-file limit
    int maxConnectionsPerAddress = 256;  // phones behind one carrier address share it
    std::chrono::milliseconds headerTimeout{
        10'000};  // from a connection's start or its last reply to the end of the headers
    std::chrono::milliseconds bodyTimeout{30'000};  // from the end of the headers to the end of the body
    int keepAliveSeconds = 5;                       // a connection silent this long is closed
    int threads = 0;                                // event loops; 0 takes the service's database connections
    int workers = 0;  // threads that run requests; 0 takes the service's database connections
    // What the requests of all clients together may hold: bodies being read, what their reading
    // takes, replies not yet sent. A request that would go beyond it is answered 618.
    size_t requestMemory = 96u << 20;
};

// Raises the process's soft open-file limit to its hard limit; returns the limit now set.
long raiseOpenFileLimit();

// Serves a GameService over HTTP: every POST, on any path, is one request; every
// other method and every request the HTTP layer refuses gets a failure reply. Replies
// always go out under HTTP 200, since the client reads only the body.
class HttpServer {
public:
    explicit HttpServer(GameService& service, HttpOptions options = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Port 0 picks a free port. Returns the bound port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when the server could not serve.
    bool run();
    // Serves on threads of its own and returns at once.
    void start();
    // Ends serving and closes every connection, whatever the clients hold.
    void stop();
    int port() const { return port_; }

    struct Connection;
    struct Request;

private:
    friend struct HttpCallbacks;
    bool startDaemon();
    void sweep();
    // Hands a read request to the workers; false when they are stopping and it must be run here.
    bool dispatch(MHD_Connection* c, Request* request);
    void work();
    // Runs a read request and leaves its reply in it.
    void handle(Request& request);
    // Takes bytes of the request memory; false, taking nothing, when they are not there.
    bool take(size_t bytes);
    void give(size_t bytes) { held_ -= bytes; }

    GameService& service_;
    HttpOptions options_;
    int port_ = -1;
    int listenSocket_ = -1;

    std::mutex stopMutex_;  // one stop at a time
    std::mutex mutex_;      // guards what follows
    std::condition_variable changed_;
    MHD_Daemon* daemon_ = nullptr;
    bool stopped_ = false;
    std::unordered_set<Connection*> connections_;
    std::thread sweeper_;
    std::atomic<size_t> held_{0};

    // Requests read whole, their connections suspended until a worker has the reply.
    struct Job {
        MHD_Connection* connection;
        Request* request;
    };
    std::mutex jobsMutex_;  // guards what follows
    std::condition_variable jobsChanged_;
    std::deque<Job> jobs_;  // the oldest first
    bool workersStopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace wareloft::server
