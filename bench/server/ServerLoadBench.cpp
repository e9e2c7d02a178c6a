// 64 keep-alive clients on loopback: each signs in, then repeats one 50 KB save upload
// to nine reads (friends' snapshots of a player with 50 friends, a save). The same load
// runs three times in one process: alone, beside 1,000 idle connections, and beside one
// client that sends its request a byte a second; the figures are the ratios of the last
// two to the first. A fourth run of requests the server turns away before it touches
// storage gives the HTTP round trip alone. "--load=N" sets the requests per client.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/GameService.h"
#include "server/HttpServer.h"
#include "server/UrlCodec.h"

using namespace wareloft::server;

namespace {

constexpr int kClients = 64;
constexpr int kIdle = 1000;
constexpr int kFriends = 50;
int gLoad = 50;

std::string compact(const rapidjson::Value& v) {
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    v.Accept(w);
    return b.GetString();
}

std::string body(const std::string& action, const std::string& members, const std::string& token) {
    rapidjson::Document d;
    d.Parse(members.c_str());
    auto& a = d.GetAllocator();
    d.AddMember("__action", rapidjson::Value(action.c_str(), a), a);
    if (!token.empty()) d.AddMember("__token", rapidjson::Value(token.c_str(), a), a);
    d.AddMember("__clientVersion", 1, a);
    return urlEncode(compact(d));
}

int stateOf(const std::string& reply, rapidjson::Document* out = nullptr) {
    rapidjson::Document d;
    d.Parse(reply.c_str());
    int state = d.IsObject() && d.HasMember("__state") && d["__state"].IsInt() ? d["__state"].GetInt() : -1;
    if (out) out->Swap(d);
    return state;
}

std::string uploadMembers(int index, size_t saveBytes) {
    rapidjson::Document d;
    d.SetObject();
    auto& a = d.GetAllocator();
    std::string filler(saveBytes, 'f');
    std::string save = "{\"mining\":{\"deep\":" + std::to_string(20 + index) + "},\"floors\":\"" + filler + "\"}";
    rapidjson::Value snap(rapidjson::kObjectType);
    snap.AddMember("score", index, a);
    snap.AddMember("residentCount", 12, a);
    rapidjson::Value profile(rapidjson::kObjectType);
    profile.AddMember("name", rapidjson::Value(("player " + std::to_string(index)).c_str(), a), a);
    profile.AddMember("avatar", 3, a);
    snap.AddMember("profile", profile, a);
    snap.AddMember("roofId", 2, a);
    snap.AddMember("version", 100, a);
    d.AddMember("snapshot", snap, a);
    d.AddMember("saveStr", rapidjson::Value(save.c_str(), a), a);
    return compact(d);
}

class RawConnection {
public:
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool ok() const { return fd_ >= 0; }
    void send(std::string_view bytes) {
        if (fd_ >= 0) ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

private:
    int fd_ = -1;
};

struct Fixture {
    std::filesystem::path dir;
    std::unique_ptr<GameService> service;
    std::unique_ptr<HttpServer> http;
    std::vector<std::string> tokens;  // one per client
    std::vector<int64_t> uids;

    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("wareloft-server-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        ServiceOptions options;
        options.dbPath = (dir / "bench.db").string();
        service = std::make_unique<GameService>(options);
        auto signIn = [&](const std::string& did, int64_t& uid) {
            rapidjson::Document d;
            stateOf(service->handle(body("auth.signIn", "{\"did\":\"" + did + "\",\"platform\":2}", "")), &d);
            uid = d["uid"].GetInt64();
            return std::string(d["token"].GetString());
        };
        std::vector<int64_t> friendUids;
        for (int i = 0; i < kFriends; ++i) {
            int64_t uid = 0;
            std::string token = signIn("friend-" + std::to_string(i), uid);
            service->handle(body("user.uploadSave", uploadMembers(i, 2000), token));
            friendUids.push_back(uid);
        }
        for (int c = 0; c < kClients; ++c) {
            int64_t uid = 0;
            std::string token = signIn("client-" + std::to_string(c), uid);
            service->handle(body("user.uploadSave", uploadMembers(100 + c, 50 * 1024), token));
            for (int64_t f : friendUids)
                service->handle(body("friends.addFriend", "{\"friendId\":" + std::to_string(f) + "}", token));
            tokens.push_back(token);
            uids.push_back(uid);
        }
        // Idle and slow clients are held, not dropped, for as long as the figures take.
        HttpOptions limits;
        limits.maxConnectionsPerAddress = 1 << 20;
        limits.keepAliveSeconds = 3600;
        limits.headerTimeout = std::chrono::hours(1);
        limits.bodyTimeout = std::chrono::hours(1);
        http = std::make_unique<HttpServer>(*service, limits);
        http->bind("127.0.0.1", 0);
        http->start();
    }
    ~Fixture() {
        http.reset();
        service.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

struct LoadResult {
    double rps = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
    int failed = 0;
};

// Runs gLoad requests on each client; makeBody(c, i) gives the body and the state expected.
template <class MakeBody>
LoadResult runLoad(Fixture& f, MakeBody makeBody) {
    std::vector<std::vector<double>> latencies(kClients);
    std::atomic<int> failed{0};
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", f.http->port());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            latencies[c].reserve(gLoad);
            for (int i = 0; i < gLoad; ++i) {
                auto [payload, expected] = makeBody(c, i);
                auto t0 = std::chrono::steady_clock::now();
                auto res = client.Post("/game", payload, "application/json; charset=utf-8");
                auto t1 = std::chrono::steady_clock::now();
                latencies[c].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                if (!res || stateOf(res->body) != expected) failed++;
            }
        });
    }
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    LoadResult r;
    r.rps = all.size() / seconds;
    r.p50Ms = all[all.size() / 2];
    r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    r.maxMs = all.back();
    r.failed = failed.load();
    return r;
}

void BM_MixedLoad(benchmark::State& state) {
    Fixture f;
    std::vector<std::string> uploads, friendsReads, saveReads, rejected;
    for (int c = 0; c < kClients; ++c) {
        uploads.push_back(body("user.uploadSave", uploadMembers(100 + c, 50 * 1024), f.tokens[c]));
        friendsReads.push_back(body("friends.getFriendsSnapshot", "{}", f.tokens[c]));
        int64_t other = f.uids[(c + 1) % kClients];
        saveReads.push_back(body("user.getSave", "{\"uid\":" + std::to_string(other) + "}", f.tokens[c]));
        rejected.push_back(body("user.noSuchAction", "{}", f.tokens[c]));
    }
    auto mixed = [&](int c, int i) {
        int k = i % 10;
        const std::string& b = k == 0 ? uploads[c] : (k % 2 ? friendsReads[c] : saveReads[c]);
        return std::make_pair(std::cref(b), 200);
    };

    LoadResult baseline, alone, withIdle, withSlow;
    int idleHeld = 0;
    for (auto _ : state) {
        baseline = runLoad(f, [&](int c, int) { return std::make_pair(std::cref(rejected[c]), 604); });
        runLoad(f, mixed);  // warms the database's pages and the connections
        alone = runLoad(f, mixed);
        {
            std::vector<std::unique_ptr<RawConnection>> idle;
            for (int i = 0; i < kIdle; ++i) {
                idle.push_back(std::make_unique<RawConnection>(f.http->port()));
                idleHeld += idle.back()->ok();
            }
            withIdle = runLoad(f, mixed);
        }
        {
            // One byte a second of a request that never ends.
            RawConnection slow(f.http->port());
            std::atomic<bool> done{false};
            std::thread trickle([&] {
                std::string request = "POST /game HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n";
                for (size_t i = 0; !done; ++i) {
                    slow.send(std::string_view(request).substr(i % request.size(), 1));
                    for (int t = 0; t < 10 && !done; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
            withSlow = runLoad(f, mixed);
            done = true;
            trickle.join();
        }
    }
    state.counters["rps"] = alone.rps;
    state.counters["p99_ms"] = alone.p99Ms;
    state.counters["idle_p99_ms"] = withIdle.p99Ms;
    state.counters["idle_rps_ratio"] = withIdle.rps / alone.rps;
    state.counters["slow_p99_ratio"] = withSlow.p99Ms / alone.p99Ms;
    state.counters["failed"] = alone.failed + withIdle.failed + withSlow.failed;
    std::printf("server load: %d keep-alive clients x %d requests (1 upload of 50 KB : 9 reads)\n", kClients, gLoad);
    auto line = [](const char* name, const LoadResult& r) {
        std::printf("  %-34s %7.0f requests/s, p50 %6.2f ms, p99 %6.2f ms, max %7.2f ms, %d failed\n", name, r.rps,
                    r.p50Ms, r.p99Ms, r.maxMs, r.failed);
    };
    line("round trip alone (turned away)", baseline);
    line("mixed load", alone);
    line(("beside " + std::to_string(idleHeld) + " idle connections").c_str(), withIdle);
    line("beside a client sending 1 byte/s", withSlow);
    std::printf("  idle connections: throughput %.2fx, p99 %.2fx; slow client: throughput %.2fx, p99 %.2fx\n",
                withIdle.rps / alone.rps, withIdle.p99Ms / alone.p99Ms, withSlow.rps / alone.rps,
                withSlow.p99Ms / alone.p99Ms);
}
BENCHMARK(BM_MixedLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--load=", 7) == 0) {
            gLoad = std::max(10, std::atoi(argv[i] + 7));
        } else {
            rest.push_back(argv[i]);
        }
    }
    // The idle connections and the clients need a descriptor each, on both ends.
    raiseOpenFileLimit();
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
