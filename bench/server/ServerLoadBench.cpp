// 64 keep-alive clients on loopback: each signs in, then repeats one 50 KB save upload
// to nine reads (friends' snapshots of a player with 50 friends, a save). The same load
// runs in one process alone, beside 1,000 idle connections, and beside one client that
// sends its request a byte a second, the three taking turns for several rounds; the
// figures are the ratios of the last two to the first. A run of requests the server
// turns away before it touches storage gives the HTTP round trip alone. With
// WARELOFT_TEST_POSTGRES set, the storage figures compare the back ends and process counts
// (BM_StorageBackEnds). "--load=N" sets the requests per client, "--rounds=N" the rounds (5),
// "--storage-rounds=N" the storage figures' rounds (2), "--server-cores=N" the cores each server
// process of the storage figures has to itself (1).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <charconv>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LeanClient.h"
#include "ServerHarness.h"
#include "server/GameService.h"
#include "server/HttpServer.h"
#include "server/UrlCodec.h"

using namespace wareloft::server;
using wareloft::server::bench::envelopeState;
using wareloft::server::bench::LeanClient;
using wareloft::server::test::compact;
using wareloft::server::test::envelope;

namespace {

constexpr int kClients = 64;
constexpr int kIdle = 1000;
constexpr int kFriends = 50;
int gLoad = 50;
int gRounds = 5;
int gStorageRounds = 2;
int gServerCores = 0;  // 0: picked from the machine's cores

std::string body(const std::string& action, const std::string& members, const std::string& token) {
    return envelope(action, members, token.empty() ? nullptr : &token);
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

// The players of the load: 50 friends with small saves, and one player per client with a
// 50 KB save and all 50 as friends, made by a thread per client. poster() gives a thread
// its function that answers one request.
struct Players {
    std::vector<std::string> tokens;  // one per client
    std::vector<int64_t> uids;

    template <class Poster>
    explicit Players(Poster poster) : tokens(kClients), uids(kClients) {
        auto signIn = [](auto& post, const std::string& did, int64_t& uid) {
            rapidjson::Document d;
            stateOf(post(body("auth.signIn", "{\"did\":\"" + did + "\",\"platform\":2}", "")), &d);
            uid = d.IsObject() && d.HasMember("uid") ? d["uid"].GetInt64() : 0;
            return d.IsObject() && d.HasMember("token") ? std::string(d["token"].GetString()) : std::string();
        };
        std::vector<int64_t> friendUids;
        auto post = poster();
        for (int i = 0; i < kFriends; ++i) {
            int64_t uid = 0;
            std::string token = signIn(post, "friend-" + std::to_string(i), uid);
            post(body("user.uploadSave", uploadMembers(i, 2000), token));
            friendUids.push_back(uid);
        }
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([&, c] {
                auto own = poster();
                tokens[c] = signIn(own, "client-" + std::to_string(c), uids[c]);
                own(body("user.uploadSave", uploadMembers(100 + c, 50 * 1024), tokens[c]));
                for (int64_t f : friendUids)
                    own(body("friends.addFriend", "{\"friendId\":" + std::to_string(f) + "}", tokens[c]));
            });
        }
        for (auto& t : threads) t.join();
    }
};

// Idle and slow clients are held, not dropped, for as long as the figures take.
HttpOptions patientLimits() {
    HttpOptions limits;
    limits.maxConnectionsPerAddress = 1 << 20;
    limits.keepAliveSeconds = 3600;
    limits.headerTimeout = std::chrono::hours(1);
    limits.bodyTimeout = std::chrono::hours(1);
    return limits;
}

// The server in this process, on an SQLite file.
struct Fixture {
    std::filesystem::path dir;
    std::unique_ptr<GameService> service;
    std::unique_ptr<Players> players;
    std::unique_ptr<HttpServer> http;

    Fixture() {
        dir = wareloft::server::test::freshDir("bench");
        ServiceOptions options;
        options.dbPath = (dir / "bench.db").string();
        service = std::make_unique<GameService>(options);
        players = std::make_unique<Players>([&] { return [&](const std::string& b) { return service->handle(b); }; });
        http = std::make_unique<HttpServer>(*service, patientLimits());
        http->bind("127.0.0.1", 0);
        http->start();
    }
    ~Fixture() {
        http.reset();
        service.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::vector<int> ports() const { return {http->port()}; }
};

// Cores by number, as the kernel's affinity masks hold them.
using Cores = std::vector<int>;

cpu_set_t maskOf(const Cores& cores) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int core : cores) CPU_SET(core, &mask);
    return mask;
}

Cores allowedCores() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    Cores cores;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0)
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &mask)) cores.push_back(i);
    return cores;
}

// The calling thread, and the threads and children it makes from here, onto the cores.
void pinThread(const Cores& cores) {
    cpu_set_t mask = maskOf(cores);
    sched_setaffinity(0, sizeof mask, &mask);
}

// Every thread of a process onto the cores; false when none could be moved.
bool pinProcess(pid_t pid, const Cores& cores) {
    cpu_set_t mask = maskOf(cores);
    bool moved = false;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        moved |= sched_setaffinity(std::atoi(task.path().filename().c_str()), sizeof mask, &mask) == 0;
    return moved;
}

// "0-3,8": a list as taskset takes it.
std::string coreList(const Cores& cores) {
    std::string out;
    for (size_t i = 0; i < cores.size();) {
        size_t j = i;
        while (j + 1 < cores.size() && cores[j + 1] == cores[j] + 1) ++j;
        out += (out.empty() ? "" : ",") + std::to_string(cores[i]) + (j > i ? "-" + std::to_string(cores[j]) : "");
        i = j + 1;
    }
    return out;
}

// The fields of a process's or thread's stat file in /proc after its name, the state first;
// none when it cannot be read.
std::vector<std::string> statFields(const std::string& statFile) {
    std::ifstream in(statFile);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) return fields;
    std::istringstream words(all.substr(close + 1));
    for (std::string word; words >> word;) fields.push_back(word);
    return fields;
}

// The parent of a process from /proc; 0 when it cannot be read.
pid_t parentOf(pid_t pid) {
    auto fields = statFields("/proc/" + std::to_string(pid) + "/stat");
    return fields.size() > 1 ? static_cast<pid_t>(std::atoi(fields[1].c_str())) : 0;
}

// The PostgreSQL server's processes onto the cores: its postmaster, found as the parent of one
// session, and every process it runs; a session opened later starts on its postmaster's cores.
bool pinDatabase(const std::string& server, const Cores& cores) {
    pid_t postmaster = 0;
    {
        Connection probe(server);
        auto q = probe.query("SELECT pg_backend_pid()");
        if (q.step()) postmaster = parentOf(static_cast<pid_t>(q.integer(0)));
    }
    if (postmaster <= 1 || !pinProcess(postmaster, cores)) return false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid > 0 && parentOf(pid) == postmaster) pinProcess(pid, cores);
    }
    return true;
}

// Whether the kernel shares the CPU out among sessions before threads (autogroups).
bool autogroups() {
    int on = 0;
    std::ifstream("/proc/sys/kernel/sched_autogroup_enabled") >> on;
    return on != 0;
}

// Each server process stands for one machine. Left to every core of this box, one process takes
// as many as its load gives it, and four then share what one already used: their ratio would
// give the box's core count, not whether adding machines adds throughput. So each process has
// a share of cores of its own, the same share in every condition (one process on SQLite or on
// PostgreSQL runs on the first process's) and a session of its own, and the database and the
// clients share the other cores, away from the servers'.
struct CoreSplit {
    Cores all, rest;
    std::vector<Cores> servers;  // empty when the machine has too few cores to split
    int share = 0;
    std::string why;  // why not, when not split

    explicit CoreSplit(int processes) : all(allowedCores()) {
        // The database and 64 clients need room of their own beside the servers. A request costs
        // the database more CPU than the server (on the mixed load about 190 us against 130), so
        // one core per process leaves them room for four processes' load on a 15-core box, where
        // two each ran them out of cores and measured the database's share instead.
        constexpr int kRestAtLeast = 4;
        share = gServerCores > 0 ? gServerCores : 1;
        if (share < 1 || share * processes + kRestAtLeast > static_cast<int>(all.size())) {
            why = std::to_string(all.size()) + " cores are too few to give " + std::to_string(processes) +
                  " server processes " + std::to_string(std::max(1, share)) + " each and the database and clients " +
                  std::to_string(kRestAtLeast);
            share = 0;
            return;
        }
        for (int p = 0; p < processes; ++p)
            servers.emplace_back(all.begin() + p * share, all.begin() + (p + 1) * share);
        rest.assign(all.begin() + processes * share, all.end());
    }
    bool split() const { return !servers.empty(); }
    Cores serverCores(int processes) const {
        Cores out;
        for (int p = 0; p < processes; ++p) out.insert(out.end(), servers[p].begin(), servers[p].end());
        return out;
    }
};

// The server processes running, for a stop of this program: one in a session of its own is
// out of the reach of a signal to this program's process group (a time limit's, a Ctrl-C).
constexpr int kMostServers = 8;
volatile sig_atomic_t gServers[kMostServers] = {};

void stopServersAndEnd(int signal) {
    for (auto& pid : gServers)
        if (pid > 0) kill(pid, SIGTERM);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void noteServer(pid_t pid, pid_t replaced) {
    for (auto& slot : gServers)
        if (slot == replaced) {
            slot = pid;
            return;
        }
}

// Processes of the server program on one database.
struct Processes {
    std::filesystem::path dir;
    std::vector<pid_t> pids;
    std::vector<int> ports;
    std::unique_ptr<Players> players;

    // cores[i], when given, are the only cores process i runs on, in a session of its own: on a
    // busy machine the kernel shares the CPU out by session, and processes of one session would
    // share one part where machines of their own would each have theirs.
    Processes(const std::string& db, int count, const std::filesystem::path& folder,
              const std::vector<Cores>& cores = {})
        : dir(folder) {
        for (int i = 0; i < count; ++i) {
            auto portFile = dir / ("port-" + std::to_string(i));
            std::filesystem::remove(portFile);
            // A child starts with its parent's cores, and every thread it makes with its own.
            cpu_set_t mine;
            sched_getaffinity(0, sizeof mine, &mine);
            if (!cores.empty()) pinThread(cores[i]);
            pids.push_back(wareloft::server::test::spawnProgram(
                WARELOFT_SERVER_EXE,
                {"--listen", "127.0.0.1:0", "--db", db, "--port-file", portFile.string(), "--keep-alive", "3600",
                 "--max-connections-per-address", "1000000"},
                (dir / "server.log").string(), "/dev/null", !cores.empty()));
            noteServer(pids.back(), 0);
            sched_setaffinity(0, sizeof mine, &mine);
            ports.push_back(wareloft::server::test::readPort(portFile));
        }
        int port = ports[0];
        players = std::make_unique<Players>([port] {
            auto client = std::make_shared<LeanClient>(port);
            return [client](const std::string& b) {
                std::string reply;
                client->post(b, &reply);
                return reply;
            };
        });
    }
    ~Processes() {
        for (pid_t pid : pids) kill(pid, SIGTERM);
        for (pid_t pid : pids) wareloft::server::test::waitExit(pid);
        for (pid_t pid : pids) noteServer(0, pid);
    }
};

// Seconds of CPU this process has used, user and system: with the server in the process, its
// clients' and its own together.
double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct LoadResult {
    double rps = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
    int failed = 0;
    double cpuMicros = 0;           // of this process, per request
    double cores = 0;               // of this process, busy on average
    std::vector<double> latencies;  // sorted, in milliseconds
};

void summarize(LoadResult& r) {
    std::sort(r.latencies.begin(), r.latencies.end());
    const auto& all = r.latencies;
    r.p50Ms = all[all.size() / 2];
    r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    r.maxMs = all.back();
}

// The machine's load average over the last minute: the figures are taken on a shared machine.
double machineLoad() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// Of an even count, the mean of the middle two.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Several rounds of one condition as one: the latencies pooled, the throughput the median
// round's, so one slow disk flush in one round does not decide a ratio.
LoadResult pooled(const std::vector<LoadResult>& rounds) {
    LoadResult r;
    std::vector<double> rates, cpu, cores;
    for (const auto& one : rounds) {
        r.latencies.insert(r.latencies.end(), one.latencies.begin(), one.latencies.end());
        r.failed += one.failed;
        rates.push_back(one.rps);
        cpu.push_back(one.cpuMicros);
        cores.push_back(one.cores);
    }
    r.rps = median(rates);
    r.cpuMicros = median(cpu);
    r.cores = median(cores);
    summarize(r);
    return r;
}

double medianRatio(const std::vector<LoadResult>& a, const std::vector<LoadResult>& b, double LoadResult::*field) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size(); ++i) ratios.push_back(a[i].*field / b[i].*field);
    return median(ratios);
}

void printLine(const std::string& name, const LoadResult& r) {
    std::printf(
        "  %-34s %7.0f requests/s, p50 %6.2f ms, p99 %6.2f ms, max %7.2f ms, %d failed; CPU %4.0f us a request,"
        " %4.1f cores busy\n",
        name.c_str(), r.rps, r.p50Ms, r.p99Ms, r.maxMs, r.failed, r.cpuMicros, r.cores);
}

// Runs gLoad requests on each client, spread over the ports; makeBody(c, i) gives the
// body and the state expected.
template <class MakeBody>
LoadResult runLoad(const std::vector<int>& ports, MakeBody makeBody) {
    std::vector<std::vector<double>> latencies(kClients);
    std::atomic<int> failed{0};
    auto start = std::chrono::steady_clock::now();
    double cpu0 = ownCpuSeconds();
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            LeanClient client(ports[c % ports.size()]);
            latencies[c].reserve(gLoad);
            for (int i = 0; i < gLoad; ++i) {
                auto [payload, expected] = makeBody(c, i);
                auto t0 = std::chrono::steady_clock::now();
                int got = client.post(payload);
                auto t1 = std::chrono::steady_clock::now();
                latencies[c].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                if (got != expected) failed++;
            }
        });
    }
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    LoadResult r;
    for (auto& l : latencies) r.latencies.insert(r.latencies.end(), l.begin(), l.end());
    r.rps = r.latencies.size() / seconds;
    r.failed = failed.load();
    double cpu = ownCpuSeconds() - cpu0;
    r.cpuMicros = cpu * 1e6 / static_cast<double>(r.latencies.size());
    r.cores = cpu / seconds;
    summarize(r);
    return r;
}

// The bodies of the mixed load: one upload of 50 KB to nine reads.
struct MixedLoad {
    std::vector<std::string> uploads, friendsReads, saveReads, rejected;

    explicit MixedLoad(const Players& p) {
        for (int c = 0; c < kClients; ++c) {
            uploads.push_back(body("user.uploadSave", uploadMembers(100 + c, 50 * 1024), p.tokens[c]));
            friendsReads.push_back(body("friends.getFriendsSnapshot", "{}", p.tokens[c]));
            int64_t other = p.uids[(c + 1) % kClients];
            saveReads.push_back(body("user.getSave", "{\"uid\":" + std::to_string(other) + "}", p.tokens[c]));
            rejected.push_back(body("user.noSuchAction", "{}", p.tokens[c]));
        }
    }
    std::pair<const std::string&, int> operator()(int c, int i) const {
        int k = i % 10;
        return {k == 0 ? uploads[c] : (k % 2 ? friendsReads[c] : saveReads[c]), 200};
    }
};

void BM_MixedLoad(benchmark::State& state) {
    Fixture f;
    MixedLoad mixed(*f.players);
    auto& rejected = mixed.rejected;

    std::vector<LoadResult> alone, withIdle, withSlow, uploadsAlone, readsAlone, turnedAway;
    int idleHeld = 0;
    for (auto _ : state) {
        runLoad(f.ports(), [&](int c, int) { return std::pair<const std::string&, int>(rejected[c], 604); });
        runLoad(f.ports(), mixed);  // warms the database's pages and the connections
        // The conditions take turns round by round, so a slow spell of a shared machine
        // falls on all of them alike.
        auto rejectedLoad = [&](int c, int) { return std::pair<const std::string&, int>(rejected[c], 604); };
        auto uploadLoad = [&](int c, int) { return std::pair<const std::string&, int>(mixed.uploads[c], 200); };
        auto readLoad = [&](int c, int i) {
            return std::pair<const std::string&, int>(i % 2 ? mixed.friendsReads[c] : mixed.saveReads[c], 200);
        };
        for (int round = 0; round < gRounds; ++round) {
            turnedAway.push_back(runLoad(f.ports(), rejectedLoad));
            alone.push_back(runLoad(f.ports(), mixed));
            uploadsAlone.push_back(runLoad(f.ports(), uploadLoad));
            readsAlone.push_back(runLoad(f.ports(), readLoad));
            {
                std::vector<std::unique_ptr<RawConnection>> idle;
                int held = 0;
                for (int i = 0; i < kIdle; ++i) {
                    idle.push_back(std::make_unique<RawConnection>(f.http->port()));
                    held += idle.back()->ok();
                }
                idleHeld = round == 0 ? held : std::min(idleHeld, held);
                withIdle.push_back(runLoad(f.ports(), mixed));
            }
            {
                // One byte a second of a request that never ends.
                RawConnection slow(f.http->port());
                std::atomic<bool> done{false};
                std::thread trickle([&] {
                    std::string request = "POST /game HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n";
                    for (size_t i = 0; !done; ++i) {
                        slow.send(std::string_view(request).substr(i % request.size(), 1));
                        for (int t = 0; t < 10 && !done; ++t)
                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                });
                withSlow.push_back(runLoad(f.ports(), mixed));
                done = true;
                trickle.join();
            }
        }
    }
    LoadResult aloneAll = pooled(alone), idleAll = pooled(withIdle), slowAll = pooled(withSlow);
    double idleRps = medianRatio(withIdle, alone, &LoadResult::rps);
    double idleP99 = medianRatio(withIdle, alone, &LoadResult::p99Ms);
    double slowRps = medianRatio(withSlow, alone, &LoadResult::rps);
    double slowP99 = medianRatio(withSlow, alone, &LoadResult::p99Ms);
    state.counters["rps"] = aloneAll.rps;
    state.counters["p99_ms"] = aloneAll.p99Ms;
    state.counters["idle_p99_ms"] = idleAll.p99Ms;
    state.counters["idle_rps_ratio"] = idleRps;
    state.counters["slow_p99_ratio"] = slowP99;
    state.counters["failed"] = aloneAll.failed + idleAll.failed + slowAll.failed;
    std::printf("server load: %d keep-alive clients x %d requests (1 upload of 50 KB : 9 reads), %d rounds\n", kClients,
                gLoad, gRounds);
    std::printf(
        "  the round trip alone: the same clients, connections and server path, each request an action the"
        " service does not know, answered 604 before it reaches storage\n");
    printLine("round trip alone (turned away)", pooled(turnedAway));
    printLine("mixed load", aloneAll);
    printLine("uploads alone", pooled(uploadsAlone));
    printLine("reads alone", pooled(readsAlone));
    printLine("beside " + std::to_string(idleHeld) + " idle connections", idleAll);
    printLine("beside a client sending 1 byte/s", slowAll);
    std::printf(
        "  idle connections: throughput %.2fx, p99 %.2fx; slow client: throughput %.2fx, p99 %.2fx"
        " (medians of the rounds' ratios)\n",
        idleRps, idleP99, slowRps, slowP99);
    double mixedOfBaseline = medianRatio(alone, turnedAway, &LoadResult::rps);
    std::printf(
        "  throughput of the round trip alone: mixed %.2fx (goal 0.5), uploads alone %.2fx, reads alone %.2fx"
        " (machine load %.1f)\n",
        mixedOfBaseline, medianRatio(uploadsAlone, turnedAway, &LoadResult::rps),
        medianRatio(readsAlone, turnedAway, &LoadResult::rps), machineLoad());
    state.counters["mixed_of_baseline"] = mixedOfBaseline;
    // For scripts/bench: the body runs once a repetition.
    std::printf("figure: server mixed load over the round trip alone = %.3gx (goal >= 0.5x)\n", mixedOfBaseline);
    std::printf("figure: server uploads alone over the round trip alone = %.3gx\n",
                medianRatio(uploadsAlone, turnedAway, &LoadResult::rps));
    std::printf("figure: server reads alone over the round trip alone = %.3gx\n",
                medianRatio(readsAlone, turnedAway, &LoadResult::rps));
    std::fflush(stdout);
}
BENCHMARK(BM_MixedLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// What one request of each kind costs the service itself, without HTTP: one thread, the
// requests of the mixed load in turn, each kind's mean over several rounds.
void BM_RequestCost(benchmark::State& state) {
    auto dir = wareloft::server::test::freshDir("bench-cost");
    ServiceOptions options;
    options.dbPath = (dir / "bench.db").string();
    GameService service(options);
    Players players([&] { return [&](const std::string& b) { return service.handle(b); }; });
    MixedLoad mixed(players);
    struct Kind {
        const char* name;
        const std::vector<std::string>* bodies;
        double micros = 0;
        int count = 0;
    } kinds[] = {{"upload of 50 KB", &mixed.uploads},
                 {"save read of 50 KB", &mixed.saveReads},
                 {"friends' snapshots (50)", &mixed.friendsReads},
                 {"turned away", &mixed.rejected}};
    int failed = 0;
    for (auto _ : state) {
        for (int round = 0; round < gRounds; ++round) {
            for (auto& k : kinds) {
                auto t0 = std::chrono::steady_clock::now();
                for (int c = 0; c < kClients; ++c) {
                    int expected = &k == &kinds[3] ? 604 : 200;
                    if (envelopeState(service.handle((*k.bodies)[c])) != expected) ++failed;
                }
                k.micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
                k.count += kClients;
            }
        }
    }
    std::printf("per request in the service, without HTTP (one thread, %d of each kind):\n", kinds[0].count);
    for (const auto& k : kinds) std::printf("  %-26s %8.1f us\n", k.name, k.micros / k.count);
    state.counters["failed"] = failed;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_RequestCost)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Seconds of CPU a process has used, user and system, from /proc; 0 when it cannot be read.
double statCpuSeconds(const std::string& statFile) {
    auto fields = statFields(statFile);
    if (fields.size() < 13) return 0;
    double ticks = std::atof(fields[11].c_str()) + std::atof(fields[12].c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpuSeconds(pid_t pid) { return statCpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

// Each thread's CPU seconds of a process, by thread id.
std::map<std::string, double> threadCpuSeconds(pid_t pid) {
    std::map<std::string, double> threads;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        threads[task.path().filename().string()] = statCpuSeconds((task.path() / "stat").string());
    return threads;
}

// Seconds the threads of the processes were ready to run but waited for a core, from the
// scheduler's own count: on a shared machine it tells a program held back by others' work.
double waitedSeconds(const std::vector<pid_t>& pids) {
    double sum = 0;
    for (pid_t pid : pids) {
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
            std::ifstream in(task.path() / "schedstat");
            double running = 0, waiting = 0;
            if (in >> running >> waiting) sum += waiting / 1e9;
        }
    }
    return sum;
}

// Each core's busy seconds so far, every program's, from /proc/stat.
std::map<int, double> coreBusySeconds() {
    std::map<int, double> busy;
    std::ifstream in("/proc/stat");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[3])))
            continue;
        std::istringstream fields(line.substr(3));
        int core = 0;
        double ticks = 0, all = 0, idle = 0;
        fields >> core;
        for (int i = 0; i < 8 && fields >> ticks; ++i) {
            all += ticks;
            if (i == 3 || i == 4) idle += ticks;  // idle, waiting on the disk
        }
        busy[core] = (all - idle) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return busy;
}

double busyOf(const std::map<int, double>& now, const std::map<int, double>& then, const Cores& cores) {
    double sum = 0;
    for (int core : cores)
        if (now.count(core) && then.count(core)) sum += now.at(core) - then.at(core);
    return sum;
}

// Where a load's CPU went, summed over its rounds: the clients (this process), the server
// programs, the database's sessions of them; and what those sessions were doing, sampled.
struct Spent {
    double clients = 0, servers = 0, database = 0, wall = 0, load = 0;
    // Of a server program's CPU in one load, the most one of its threads took: a process whose
    // clients all wait on one thread shows it here, well above one worker's share.
    double busiestThread = 0;
    // With the cores split: the seconds the servers' cores and the others were busy, whoever ran there.
    Cores serverSide, restSide;
    double serverSideBusy = 0, restSideBusy = 0;
    double serversWaited = 0, databaseWaited = 0;  // seconds ready to run without a core
    long requests = 0;
    int loads = 0;
    std::map<std::string, int> sessions;  // what pg_stat_activity said, by times seen

    void print(const std::string& name) const {
        if (requests == 0) return;
        double per = 1e6 / static_cast<double>(requests);
        std::printf(
            "  %-34s CPU per request: clients %5.0f us, servers %5.0f us, database %5.0f us; %4.1f cores busy"
            " of %ld, machine load %.1f; a server's busiest thread %.0f%% of its CPU\n",
            name.c_str(), clients * per, servers * per, database * per, (clients + servers + database) / wall,
            sysconf(_SC_NPROCESSORS_ONLN), load / loads, 100 * busiestThread);
        if (!restSide.empty())
            std::printf(
                "  %-34s cores kept busy: clients %.1f, database sessions %.1f, servers %.1f; the servers' %zu "
                "cores %.1f busy, the database's and clients' %zu %.1f busy (every program on them); ready "
                "without a core: servers %.1f, database sessions %.1f\n",
                "", clients / wall, database / wall, servers / wall, serverSide.size(), serverSideBusy / wall,
                restSide.size(), restSideBusy / wall, serversWaited / wall, databaseWaited / wall);
        int seen = 0;
        for (const auto& [what, n] : sessions) seen += n;
        if (seen == 0) return;
        std::vector<std::pair<int, std::string>> top;
        for (const auto& [what, n] : sessions) top.emplace_back(n, what);
        std::sort(top.rbegin(), top.rend());
        std::printf("  %-34s database sessions:", "");
        for (size_t i = 0; i < std::min<size_t>(top.size(), 5); ++i)
            std::printf(" %s %.0f%%", top[i].second.c_str(), 100.0 * top[i].first / seen);
        std::printf("\n");
    }
};

// Runs one load while counting what it spends; db is null on SQLite.
template <class Load>
LoadResult measured(Spent& spent, const std::vector<pid_t>& servers, const wareloft::server::test::TestDatabase* db,
                    Load load) {
    std::vector<pid_t> sessions;
    std::unique_ptr<Connection> watch;
    if (db) {
        watch = std::make_unique<Connection>(db->server());
        auto q = watch->query("SELECT pid FROM pg_stat_activity WHERE application_name = ?");
        q.bind(1, db->schema());
        while (q.step()) sessions.push_back(static_cast<pid_t>(q.integer(0)));
    }
    auto total = [&](const std::vector<pid_t>& pids) {
        double sum = 0;
        for (pid_t pid : pids) sum += cpuSeconds(pid);
        return sum;
    };
    double clients0 = ownCpuSeconds(), servers0 = total(servers), database0 = total(sessions);
    auto cores0 = coreBusySeconds();
    double serversWaited0 = waitedSeconds(servers), databaseWaited0 = waitedSeconds(sessions);
    std::vector<std::map<std::string, double>> threads0;
    for (pid_t pid : servers) threads0.push_back(threadCpuSeconds(pid));
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        if (!watch) return;
        while (!done) {
            auto q = watch->query(
                "SELECT state, coalesce(wait_event_type || ':' || wait_event, '') FROM pg_stat_activity "
                "WHERE application_name = ?");
            q.bind(1, db->schema());
            while (q.step()) {
                std::string state = q.text(0), wait = q.text(1);
                ++spent.sessions[state == "active" && wait.empty() ? std::string("running")
                                 : wait.empty()                    ? state
                                                                   : state + " " + wait];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    auto start = std::chrono::steady_clock::now();
    LoadResult result = load();
    spent.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    sampler.join();
    spent.clients += ownCpuSeconds() - clients0;
    spent.servers += total(servers) - servers0;
    spent.database += total(sessions) - database0;
    auto cores1 = coreBusySeconds();
    spent.serversWaited += waitedSeconds(servers) - serversWaited0;
    spent.databaseWaited += waitedSeconds(sessions) - databaseWaited0;
    spent.serverSideBusy += busyOf(cores1, cores0, spent.serverSide);
    spent.restSideBusy += busyOf(cores1, cores0, spent.restSide);
    for (size_t i = 0; i < servers.size(); ++i) {
        double all = 0, most = 0;
        for (const auto& [thread, seconds] : threadCpuSeconds(servers[i])) {
            double used = seconds - threads0[i][thread];
            all += used;
            most = std::max(most, used);
        }
        if (all > 0) spent.busiestThread = std::max(spent.busiestThread, most / all);
    }
    spent.requests += static_cast<long>(result.latencies.size());
    spent.load += machineLoad();
    ++spent.loads;
    return result;
}

// The mixed load and uploads alone on one, two and four processes of the server program
// sharing one PostgreSQL database, beside one process on an SQLite file, each condition in
// turn for several rounds: with each server process on cores of its own (CoreSplit), and all
// of them on every core of this box; then four PostgreSQL processes with one of them stopped
// (SIGSTOP) while the clients of the other three go on.
void BM_StorageBackEnds(benchmark::State& state) {
    auto dir = wareloft::server::test::freshDir("bench-storage");
    const CoreSplit split(4);
    struct Condition {
        std::string name;
        int processes;  // 0: one process on SQLite
        bool ownCores;
        std::vector<LoadResult> mixed, uploads;
        Spent mixedSpent, uploadsSpent;
    };
    std::vector<Condition> conditions;
    for (bool own : {true, false}) {
        if (own && !split.split()) continue;
        std::string where = own ? ", own cores" : ", one box";
        for (auto [name, processes] : {std::pair<const char*, int>{"one process on SQLite", 0},
                                       {"one process on PostgreSQL", 1},
                                       {"two processes on PostgreSQL", 2},
                                       {"four processes on PostgreSQL", 4}})
            conditions.push_back({name + where, processes, own, {}, {}, {}, {}});
    }
    auto at = [&](int processes, bool own) {
        for (size_t i = 0; i < conditions.size(); ++i)
            if (conditions[i].processes == processes && conditions[i].ownCores == own) return i;
        return size_t(0);
    };
    const std::string server = std::getenv("WARELOFT_TEST_POSTGRES");
    bool databaseMoved = true;
    // The database's processes and this program's threads (the clients) go where the servers are not.
    auto place = [&](bool own) {
        const Cores& others = own ? split.rest : split.all;
        pinThread(others);
        databaseMoved &= pinDatabase(server, others);
    };
    LoadResult stopped;
    for (auto _ : state) {
        for (int round = 0; round < gStorageRounds; ++round) {
            for (auto& c : conditions) {
                int count = std::max(1, c.processes);
                place(c.ownCores);
                std::vector<Cores> cores;
                if (c.ownCores) {
                    cores.assign(split.servers.begin(), split.servers.begin() + count);
                    c.mixedSpent.serverSide = c.uploadsSpent.serverSide = split.serverCores(count);
                    c.mixedSpent.restSide = c.uploadsSpent.restSide = split.rest;
                }
                auto run = [&](const std::string& target, const wareloft::server::test::TestDatabase* db) {
                    Processes group(target, count, dir, cores);
                    MixedLoad mixed(*group.players);
                    runLoad(group.ports, mixed);  // warms the pages and the connections
                    c.mixed.push_back(
                        measured(c.mixedSpent, group.pids, db, [&] { return runLoad(group.ports, mixed); }));
                    c.uploads.push_back(measured(c.uploadsSpent, group.pids, db, [&] {
                        return runLoad(group.ports, [&](int client, int) {
                            return std::pair<const std::string&, int>(mixed.uploads[client], 200);
                        });
                    }));
                };
                if (c.processes == 0) {
                    auto file = dir / ("round-" + std::to_string(round) + (c.ownCores ? "-own" : "") + ".db");
                    run(file.string(), nullptr);
                } else {
                    wareloft::server::test::TestDatabase db(dir);
                    run(db.target(), &db);
                }
            }
        }
        place(false);
        wareloft::server::test::TestDatabase db(dir);
        Processes group(db.target(), 4, dir);
        MixedLoad mixed(*group.players);
        runLoad(group.ports, mixed);
        // The process is stopped in the middle of uploads of the same players, so it may hold
        // what it was writing: its own clients wait on it, the other processes' must not.
        std::atomic<bool> done{false};
        std::thread side([&] {
            LeanClient client(group.ports[0]);
            for (int i = 0; !done.load(); ++i) client.post(mixed.uploads[i % kClients]);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(group.pids[0], SIGSTOP);
        std::vector<int> others(group.ports.begin() + 1, group.ports.end());
        stopped = runLoad(others, mixed);
        done = true;
        kill(group.pids[0], SIGCONT);
        side.join();
    }
    auto ratio = [&](size_t a, size_t b, bool uploads) {
        auto& of = uploads ? conditions[a].uploads : conditions[a].mixed;
        auto& to = uploads ? conditions[b].uploads : conditions[b].mixed;
        return medianRatio(of, to, &LoadResult::rps);
    };
    // The goals are read with each process on cores of its own where the machine has room for it.
    const bool own = split.split();
    const double fourMixed = ratio(at(4, own), at(1, own), false), fourUploads = ratio(at(4, own), at(1, own), true),
                 fourSqlite = ratio(at(4, own), at(0, own), false);
    // The ratios first: they are what the figures are for.
    std::printf(
        "storage: %d keep-alive clients x %d requests, %d rounds; mixed: 1 upload of 50 KB : 9 reads; "
        "machine load %.1f at the end\n",
        kClients, gLoad, gStorageRounds, machineLoad());
    if (own) {
        std::printf(
            "  cores: one server process stands for one machine, so each runs on %d of this box's %zu cores of "
            "its own:",
            split.share, split.all.size());
        for (size_t p = 0; p < split.servers.size(); ++p)
            std::printf(" process %zu on %s%s", p + 1, coreList(split.servers[p]).c_str(),
                        p + 1 < split.servers.size() ? "," : ";");
        std::printf(
            " one process (SQLite or PostgreSQL) on %s; PostgreSQL and the clients on the other %zu (%s)%s; the "
            "servers' loops and workers at their defaults; each server in a session of its own%s\n",
            coreList(split.servers[0]).c_str(), split.rest.size(), coreList(split.rest).c_str(),
            databaseMoved ? "" : ", but PostgreSQL could not be moved there",
            autogroups() ? " (this kernel shares a busy machine's CPU out by session)" : "");
        std::printf(
            "  own cores: four processes on PostgreSQL over one: mixed %.2fx (goal 2), uploads %.2fx (goal 2); "
            "over one on SQLite: mixed %.2fx (goal 1)\n",
            fourMixed, fourUploads, fourSqlite);
        const auto& four = conditions[at(4, true)];
        for (const Spent* spent : {&four.mixedSpent, &four.uploadsSpent}) {
            // What the bench's own programs took of each side's cores, what every program did, and
            // how long the servers' and the database's threads stood ready without a core.
            double wall = spent->wall, servers = spent->servers / wall,
                   others = (spent->clients + spent->database) / wall;
            double serverCores = static_cast<double>(spent->serverSide.size());
            double restCores = static_cast<double>(spent->restSide.size());
            const char* verdict =
                others >= 0.85 * restCores      ? "the database and the clients were the limit, not the servers"
                : servers >= 0.85 * serverCores ? "the servers used their cores up, the database and clients had room"
                : spent->serversWaited / wall >= 0.5 * serverCores || spent->databaseWaited / wall >= 1
                    ? "neither side used its cores up: they waited for cores other programs on this machine held"
                    : "neither side used its cores up";
            std::printf(
                "  four processes, %s: the servers used %.1f of their %zu cores (all programs %.1f) and stood "
                "ready without a core %.1f; the database sessions and clients used %.1f of their %zu (all "
                "programs %.1f), the sessions stood ready without a core %.1f: %s\n",
                spent == &four.mixedSpent ? "mixed" : "uploads", servers, spent->serverSide.size(),
                spent->serverSideBusy / wall, spent->serversWaited / wall, others, spent->restSide.size(),
                spent->restSideBusy / wall, spent->databaseWaited / wall, verdict);
        }
    } else {
        std::printf("  cores: not split (%s): every process on all of them, as one box\n", split.why.c_str());
    }
    std::printf(
        "  one box (every process on all %zu cores): four processes on PostgreSQL over one: mixed %.2fx, uploads "
        "%.2fx; over one on SQLite: mixed %.2fx\n",
        split.all.size(), ratio(at(4, false), at(1, false), false), ratio(at(4, false), at(1, false), true),
        ratio(at(4, false), at(0, false), false));
    for (bool layout : {true, false}) {
        if (layout && !own) continue;
        for (int processes : {4, 2, 1}) {
            size_t i = at(processes, layout);
            std::printf(
                "  %-40s mixed %.2fx, uploads %.2fx of one PostgreSQL process; mixed %.2fx, uploads %.2fx of "
                "one SQLite process\n",
                (conditions[i].name + ":").c_str(), ratio(i, at(1, layout), false), ratio(i, at(1, layout), true),
                ratio(i, at(0, layout), false), ratio(i, at(0, layout), true));
        }
    }
    printLine("four on PostgreSQL, one stopped (one box)", stopped);
    std::printf("  one of four stopped: slowest request %.0f ms (goal: none over 1000 ms), %d failed\n", stopped.maxMs,
                stopped.failed);
    std::printf("figure: storage, four PostgreSQL processes over one, mixed = %.3gx (goal >= 2x)\n", fourMixed);
    std::printf("figure: storage, four PostgreSQL processes over one, uploads = %.3gx (goal >= 2x)\n", fourUploads);
    std::printf("figure: storage, four PostgreSQL processes over one SQLite, mixed = %.3gx (goal >= 1x)\n", fourSqlite);
    if (own) {
        std::printf("figure: storage on one box, four PostgreSQL processes over one, mixed = %.3gx\n",
                    ratio(at(4, false), at(1, false), false));
        std::printf("figure: storage on one box, four PostgreSQL processes over one, uploads = %.3gx\n",
                    ratio(at(4, false), at(1, false), true));
        std::printf("figure: storage on one box, four PostgreSQL processes over one SQLite, mixed = %.3gx\n",
                    ratio(at(4, false), at(0, false), false));
    }
    std::printf("figure: storage, slowest request with one of four stopped = %.0fms (goal <= 1000ms)\n", stopped.maxMs);
    std::vector<LoadResult> mixedAll, uploadsAll;
    for (auto& c : conditions) {
        mixedAll.push_back(pooled(c.mixed));
        uploadsAll.push_back(pooled(c.uploads));
        printLine(c.name + ", mixed", mixedAll.back());
        printLine(c.name + ", uploads", uploadsAll.back());
    }
    std::printf("  (ratios: medians of the rounds'; the stopped line counts only the clients of the three left)\n");
    for (auto& c : conditions) {
        c.mixedSpent.print(c.name + ", mixed");
        c.uploadsSpent.print(c.name + ", uploads");
    }
    state.counters["pg4_mixed_ratio"] = fourMixed;
    state.counters["pg4_uploads_ratio"] = fourUploads;
    state.counters["pg4_sqlite_mixed_ratio"] = fourSqlite;
    state.counters["stopped_max_ms"] = stopped.maxMs;
    int failed = stopped.failed;
    for (size_t i = 0; i < conditions.size(); ++i) failed += mixedAll[i].failed + uploadsAll[i].failed;
    state.counters["failed"] = failed;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--load=", 7) == 0) {
            gLoad = std::max(10, std::atoi(argv[i] + 7));
        } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            gRounds = std::max(1, std::atoi(argv[i] + 9));
        } else if (std::strncmp(argv[i], "--storage-rounds=", 17) == 0) {
            gStorageRounds = std::max(1, std::atoi(argv[i] + 17));
        } else if (std::strncmp(argv[i], "--server-cores=", 15) == 0) {
            gServerCores = std::max(1, std::atoi(argv[i] + 15));
        } else {
            rest.push_back(argv[i]);
        }
    }
    // The idle connections and the clients need a descriptor each, on both ends.
    raiseOpenFileLimit();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, stopServersAndEnd);
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (wareloft::server::test::TestDatabase::postgres()) {
        benchmark::RegisterBenchmark("BM_StorageBackEnds", BM_StorageBackEnds)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    } else {
        std::printf("storage: the PostgreSQL figure needs WARELOFT_TEST_POSTGRES (scripts/with-postgres)\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
