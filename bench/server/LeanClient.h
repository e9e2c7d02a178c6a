#pragma once

// The load's client: a keep-alive HTTP/1.1 connection on a plain socket, one write per request
// and blocking reads. Of a reply it reads the status line, the headers that frame the body and
// the body's envelope; the rest of the body is read and dropped unless the caller keeps it. A
// general client (headers into maps, the body into a string, a poll before each read) cost about
// a third of the machine the server ran on, in the same process.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace wareloft::server::bench {

// The reply's result from its envelope alone, as the game's client reads it first: the server
// writes "__state" as the first member of every reply. -1 when the envelope is not there.
inline int envelopeState(std::string_view reply) {
    constexpr std::string_view kHead = "{\"__state\":";
    if (reply.substr(0, kHead.size()) != kHead) return -1;
    int state = 0;
    const char* end = reply.data() + reply.size();
    auto [stop, ec] = std::from_chars(reply.data() + kHead.size(), end, state);
    return ec == std::errc() && stop < end && (*stop == ',' || *stop == '}') ? state : -1;
}

class LeanClient {
public:
    explicit LeanClient(int port) : port_(port), buffer_(64 * 1024) {}
    // The head of a reply must fit in the buffer.
    ~LeanClient() { disconnect(); }
    LeanClient(const LeanClient&) = delete;
    LeanClient& operator=(const LeanClient&) = delete;

    // Posts body to /game; returns the reply's state, or -1 when no HTTP 200 with a body of a stated
    // length and an envelope came back. whole, when given, receives the body.
    int post(std::string_view body, std::string* whole = nullptr) {
        if (whole) whole->clear();
        if (fd_ < 0 && !connect()) return -1;
        char head[160];
        int headSize = std::snprintf(head, sizeof head,
                                     "POST /game HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     "Content-Type: application/json; charset=utf-8\r\nContent-Length: %zu\r\n\r\n",
                                     body.size());
        iovec parts[2] = {{head, static_cast<size_t>(headSize)}, {const_cast<char*>(body.data()), body.size()}};
        if (!sendAll(parts)) return fail();
        return receive(whole);
    }

private:
    bool connect() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        int yes = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // A server that stops answering fails the request instead of holding the benchmark.
        timeval patience{30, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            disconnect();
            return false;
        }
        return true;
    }
    void disconnect() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        filled_ = 0;
    }
    int fail() {
        disconnect();
        return -1;
    }

    bool sendAll(iovec (&parts)[2]) {
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = 2;
        while (msg.msg_iovlen > 0) {
            ssize_t sent = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            auto n = static_cast<size_t>(sent);
            for (; msg.msg_iovlen > 0 && n >= msg.msg_iov->iov_len; ++msg.msg_iov, --msg.msg_iovlen)
                n -= msg.msg_iov->iov_len;
            if (msg.msg_iovlen > 0) {
                msg.msg_iov->iov_base = static_cast<char*>(msg.msg_iov->iov_base) + n;
                msg.msg_iov->iov_len -= n;
            }
        }
        return true;
    }

    // Reads at most limit bytes into the buffer after what it holds; false at the end of the
    // stream, an error, or a full buffer.
    bool fill(size_t limit) {
        size_t room = std::min(limit, buffer_.size() - filled_);
        if (room == 0) return false;
        ssize_t got = ::recv(fd_, buffer_.data() + filled_, room, 0);
        if (got <= 0) return false;
        filled_ += static_cast<size_t>(got);
        return true;
    }

    // Takes up to count bytes off the connection without copying them; how many, 0 on failure.
    size_t discard(size_t count) {
        ssize_t got = ::recv(fd_, nullptr, count, MSG_TRUNC);
        return got > 0 ? static_cast<size_t>(got) : 0;
    }

    int receive(std::string* whole) {
        // The head, whole, within the buffer.
        size_t headEnd = 0;
        for (;;) {
            std::string_view seen(buffer_.data(), filled_);
            if (auto at = seen.find("\r\n\r\n"); at != std::string_view::npos) {
                headEnd = at + 4;
                break;
            }
            // The first read asks for little more than a head and an envelope, so that the rest
            // of a large body can be dropped where it lies.
            if (!fill(filled_ == 0 ? kFirstRead : buffer_.size())) return fail();
        }
        std::string_view head(buffer_.data(), headEnd);
        if (head.substr(0, 13) != "HTTP/1.1 200 " && head.substr(0, 13) != "HTTP/1.0 200 ") return fail();
        long long length = -1;
        bool close = false;
        for (size_t at = head.find("\r\n") + 2; at + 2 < head.size();) {
            size_t end = head.find("\r\n", at);
            std::string_view line = head.substr(at, end - at);
            at = end + 2;
            size_t colon = line.find(':');
            if (colon == std::string_view::npos) return fail();
            std::string_view name = line.substr(0, colon), value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            auto is = [&](std::string_view want) {
                return name.size() == want.size() && strncasecmp(name.data(), want.data(), want.size()) == 0;
            };
            if (is("Content-Length")) {
                long long n = 0;
                auto [stop, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
                if (length >= 0 || ec != std::errc() || stop != value.data() + value.size() || n < 0) return fail();
                length = n;
            } else if (is("Transfer-Encoding")) {
                return fail();  // the server frames its replies by their length
            } else if (is("Connection")) {
                close = value.size() == 5 && strncasecmp(value.data(), "close", 5) == 0;
            }
        }
        if (length < 0) return fail();
        // The body: its first bytes kept for the envelope; the rest read into the buffer when
        // the caller keeps it, dropped unread otherwise.
        auto remaining = static_cast<size_t>(length);
        char start[kEnvelopeBytes];
        size_t kept = 0;
        size_t at = headEnd;
        for (;;) {
            size_t take = std::min(remaining, filled_ - at);
            size_t keep = std::min(take, kEnvelopeBytes - kept);
            std::memcpy(start + kept, buffer_.data() + at, keep);
            kept += keep;
            if (whole) whole->append(buffer_.data() + at, take);
            remaining -= take;
            at += take;
            if (remaining == 0) break;
            filled_ = at = 0;
            if (whole || kept < kEnvelopeBytes) {
                if (!fill(whole ? remaining : kEnvelopeBytes - kept)) return fail();
                continue;
            }
            while (remaining > 0) {
                size_t dropped = discard(remaining);
                if (dropped == 0) return fail();
                remaining -= dropped;
            }
            break;
        }
        // A reply is answered before the next request goes out: nothing may follow it.
        if (at != filled_) return fail();
        filled_ = 0;
        if (close) disconnect();
        return envelopeState({start, kept});
    }

    static constexpr size_t kEnvelopeBytes = 24;
    static constexpr size_t kFirstRead = 1024;
    int port_;
    int fd_ = -1;
    std::vector<char> buffer_;
    size_t filled_ = 0;
};

}  // namespace wareloft::server::bench
