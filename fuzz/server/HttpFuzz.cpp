// The HTTP front end as a client meets it: the input's bytes go to a server on a loopback
// socket as one connection, whose write side then closes, and what comes back is read
// until the server closes or a second has gone. In the bytes, "@T" and the 30 "_" after it
// become a valid token and "@U____" the uid of a friend with a save, both of the same
// length, so a request's own framing still holds. The first reply must be HTTP; when it is
// a 200, the server's own, its body is one JSON object with an integer "__state".
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sanitizer/allocator_interface.h>
#include <sched.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "FuzzWorld.h"
#include "server/HttpServer.h"

using namespace wareloft::server;

namespace {

const std::string kTokenMark = "@T" + std::string(30, '_');
const std::string kUidMark = "@U____";
constexpr auto kPatience = std::chrono::seconds(1);

uint16_t portOf(int fd, bool peer) {
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &length)
                   : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    return got == 0 && addr.sin_family == AF_INET ? ntohs(addr.sin_port) : 0;
}

// The server's end of the client's connection, once the server has taken it; -1 before.
int serverEnd(int client, int port) {
    uint16_t clientPort = portOf(client, false);
    for (int fd = 0; fd < client + 64; ++fd)
        if (fd != client && portOf(fd, false) == port && portOf(fd, true) == clientPort) return fd;
    return -1;
}

// Sends the request and reads the replies, both as the server takes them, so a server that
// answers before it has read everything never waits on a client still writing. The write side
// closes only once the server has read every byte: the library reads what has come and then
// waits for more, so an end of stream that came with the last bytes would go unseen until
// the connection's time-out.
std::string talk(int port, std::string_view request) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) __builtin_trap();
    // Closed with a reset, so no connection lingers and the loopback's ports never run out.
    linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) __builtin_trap();
    fcntl(fd, F_SETFL, O_NONBLOCK);
    std::string reply;
    auto until = std::chrono::steady_clock::now() + kPatience;
    bool writing = true;
    int server = -1;
    char buffer[16384];
    while (std::chrono::steady_clock::now() < until) {
        if (writing && !request.empty()) {
            ssize_t n = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            if (n > 0) request.remove_prefix(static_cast<size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) request = {};
        }
        if (writing && request.empty()) {
            if (server < 0) server = serverEnd(fd, port);
            int unread = 0;
            if (server >= 0 && ::ioctl(server, FIONREAD, &unread) == 0 && unread == 0) {
                ::shutdown(fd, SHUT_WR);
                writing = false;
            }
        }
        pollfd p{fd, static_cast<short>(POLLIN | (writing && !request.empty() ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, writing ? 0 : 50) <= 0) {
            if (writing) sched_yield();
            continue;
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) reply.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
        }
    }
    ::close(fd);
    return reply;
}

// The first reply past any "100 Continue": a status the library gives, or the server's JSON.
void checkReply(std::string_view reply) {
    while (!reply.empty()) {
        if (reply.size() < 12 || (reply.substr(0, 9) != "HTTP/1.1 " && reply.substr(0, 9) != "HTTP/1.0 "))
            __builtin_trap();
        size_t end = reply.find("\r\n\r\n");
        if (end == std::string_view::npos) return;  // cut off by the wait
        std::string_view head = reply.substr(0, end + 2);
        std::string_view status = reply.substr(9, 3);
        reply.remove_prefix(end + 4);
        if (status == "100") continue;
        if (status != "200") return;
        size_t at = 0;
        size_t length = std::string_view::npos;
        while ((at = head.find("\r\n", at)) != std::string_view::npos && at + 2 < head.size()) {
            at += 2;
            static constexpr std::string_view kLength = "Content-Length:";
            if (head.size() - at > kLength.size() && strncasecmp(head.data() + at, kLength.data(), kLength.size()) == 0)
                length = std::strtoul(std::string(head.substr(at + kLength.size(), 24)).c_str(), nullptr, 10);
        }
        if (length == std::string_view::npos) __builtin_trap();
        if (reply.size() < length) return;
        rapidjson::Document d;
        d.Parse(reply.data(), length);
        if (d.HasParseError() || !d.IsObject() || !d.HasMember("__state") || !d["__state"].IsInt()) __builtin_trap();
        return;
    }
}

// Allocations not yet freed, counted over every thread. libFuzzer counts the same to tell
// whether an input may have leaked: an input ends only once the server threads have given back
// what its connection took, which they do a moment after the connection ends.
std::atomic<int64_t> held{0};
void onMalloc(const volatile void*, size_t) { held.fetch_add(1, std::memory_order_relaxed); }
void onFree(const volatile void*) { held.fetch_sub(1, std::memory_order_relaxed); }
constexpr auto kCleanUp = std::chrono::milliseconds(20);

// Request memory for a body of about 2 KiB beside the largest reply, so the longer inputs
// meet the server busy.
HttpOptions limits() {
    HttpOptions options;
    options.requestMemory = 560u << 10;
    return options;
}

// One server for the whole run, as the service is: starting one per input takes its threads
// milliseconds to be scheduled on a busy machine. Between inputs it holds no connection and
// no request memory.
struct Server {
    HttpServer http{*fuzz::world().service, limits()};
    int port = -1;
    Server() {
        __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
        port = http.bind("127.0.0.1", 0);
        if (port <= 0) __builtin_trap();
        http.start();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::World& w = fuzz::world();
    static Server server;
    if (w.friendUid.size() != kUidMark.size() || w.token.size() != kTokenMark.size()) __builtin_trap();
    int64_t before = held.load();
    {
        w.reset();
        std::string request = fuzz::replaceAll(
            fuzz::replaceAll(std::string(reinterpret_cast<const char*>(data), size), kTokenMark, w.token), kUidMark,
            w.friendUid);
        checkReply(talk(server.port, request));
    }
    auto until = std::chrono::steady_clock::now() + kCleanUp;
    while (held.load() > before && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    return 0;
}
