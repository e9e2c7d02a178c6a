#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "ServerHarness.h"
#include "server/ResultCodes.h"
#include "tests/common/TestFolders.h"

using namespace wareloft::server;
using namespace wareloft::server::test;

namespace {

pid_t spawn(const std::vector<std::string>& args, const std::string& logFile,
            const std::string& outFile = "/dev/null") {
    return spawnProgram(WARELOFT_SERVER_EXE, args, logFile, outFile);
}

class Process : public ::testing::Test {
public:
    void SetUp() override {
        dir = freshDir("proc");
        database = std::make_unique<TestDatabase>(dir);
        db = database->target();
        log = (dir / "server.log").string();
    }
    void TearDown() override {
        database.reset();
        testfolders::remove(dir);
    }
    // Starts the executable and returns its pid with the port it chose.
    pid_t startServer(int& port, std::vector<std::string> extra = {}, const std::string& name = "port") {
        auto portFile = dir / name;
        std::filesystem::remove(portFile);
        std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", db, "--port-file", portFile.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_t pid = spawn(args, log);
        port = pid > 0 ? readPort(portFile) : -1;
        return pid;
    }
    static rapidjson::Document post(int port, const std::string& action, const std::string& members,
                                    const std::string* token) {
        httplib::Client client("127.0.0.1", port);
        client.set_tcp_nodelay(true);
        auto res = client.Post("/", envelope(action, members, token), "application/json; charset=utf-8");
        rapidjson::Document d;
        if (res) d.Parse(res->body.c_str());
        return d;
    }
    // Several processes on one database asked for what must happen once, all at the same moment.
    void raceAcross(int processes, const std::string& tag);
    std::filesystem::path dir;
    std::unique_ptr<TestDatabase> database;
    std::string db, log;
};

}  // namespace

TEST_F(Process, RunsFromTheCommandLineWithSeedAndStopsOnSignals) {
    {
        std::ofstream seed(dir / "seed.json");
        seed
            << R"({"players":[{"did":"seed-1","snapshot":{"score":4,"profile":{"name":"Sam"}},"save":{"mining":{"deep":31}}},
                               {"did":"seed-2","snapshot":{"score":6,"profile":{"name":"Kim"}},"saveStr":"{}"}],
                    "friends":[["seed-1","seed-2"]],
                    "gifts":[{"code":"HELLO","value":[{"type":0,"cfgid":2001,"count":50}]}]})";
    }
    int port = 0;
    pid_t pid = startServer(port, {"--seed", (dir / "seed.json").string()});
    ASSERT_GT(pid, 0);
    ASSERT_GT(port, 0);
    auto signIn = post(port, "auth.signIn", "{\"did\":\"seed-2\",\"platform\":2,\"mname\":\"dev\"}", nullptr);
    ASSERT_EQ(ServerHarness::state(signIn), 200);
    std::string token = signIn["token"].GetString();
    int64_t uid = signIn["uid"].GetInt64();
    auto friends = post(port, "friends.getFriendsSnapshot", "{}", &token);
    ASSERT_EQ(ServerHarness::state(friends), 200);
    ASSERT_EQ(friends["snapshots"].Size(), 1u);
    rapidjson::Document snap;
    snap.Parse(friends["snapshots"][0].GetString());
    EXPECT_EQ(snap["deep"].GetInt(), 31);
    EXPECT_EQ(ServerHarness::state(post(port, "gift.getReward", "{\"saveStr\":\"HELLO\"}", &token)), 200);
    EXPECT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(waitExit(pid), 0);

    // The log names actions and uids, never the token.
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("action=auth.signIn state=200 uid=" + std::to_string(uid)), std::string::npos) << text;
    EXPECT_EQ(text.find(token), std::string::npos);

    // The admin command acts on the file; the next run sees it, and seeding again changes nothing.
    pid_t adminPid = spawn({"admin", "--db", db, "ban", std::to_string(uid)}, log);
    ASSERT_GT(adminPid, 0);
    EXPECT_EQ(waitExit(adminPid), 0);
    pid = startServer(port, {"--seed", (dir / "seed.json").string()});
    ASSERT_GT(port, 0);
    EXPECT_EQ(ServerHarness::state(post(port, "friends.getFriendsSnapshot", "{}", &token)), 512);
    auto other = post(port, "auth.signIn", "{\"did\":\"seed-1\"}", nullptr);
    EXPECT_EQ(other["uid"].GetInt64(), uid - 1);
    EXPECT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(waitExit(pid), 0);
}

TEST_F(Process, BadCommandLinesFail) {
    std::vector<std::vector<std::string>> bad = {
        {},
        {"--db", db},
        {"--listen", "127.0.0.1", "--db", db},
        {"--listen", "127.0.0.1:99999", "--db", db},
        {"--listen", "127.0.0.1:0", "--db", db, "--token-ttl", "soon"},
        {"--listen", "127.0.0.1:0", "--db", db, "--bogus", "1"},
        {"admin", "--db", db},
        {"admin", "--db", db, "add-gift", "CODE"},
    };
    for (const auto& args : bad) {
        pid_t pid = spawn(args, log);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(waitExit(pid), 2) << (args.empty() ? "" : args[0]);
    }
    std::ofstream(dir / "seed.json") << "{\"players\":[{\"did\":5}]}";
    int port = 0;
    pid_t pid = spawn({"--listen", "127.0.0.1:0", "--db", db, "--seed", (dir / "seed.json").string()}, log);
    EXPECT_EQ(waitExit(pid), 1);
    (void)port;
}

TEST_F(Process, HelpPrintsTheUsageAndSucceeds) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        auto out = (dir / "usage.txt").string();
        pid_t pid = spawn({flag}, log, out);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(waitExit(pid), 0);
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.rfind("usage: wareloft-server", 0), 0u) << text;
        EXPECT_NE(text.find("--max-friends"), std::string::npos);
    }
}

namespace {

std::string friendId(int64_t uid) { return "{\"friendId\":" + std::to_string(uid) + "}"; }

struct Signed {
    int64_t uid = 0;
    std::string token;
};

Signed signInAt(int port, const std::string& did) {
    auto reply = Process::post(port, "auth.signIn", "{\"did\":\"" + did + "\",\"platform\":2}", nullptr);
    Signed s;
    if (ServerHarness::state(reply) == 200) {
        s.uid = reply["uid"].GetInt64();
        s.token = reply["token"].GetString();
    }
    return s;
}

}  // namespace

// Two server processes on one database serve one set of players: a token of one is good
// at the other, uids handed out at once by both never collide, and the find game's
// cool-down and a catch made at one hold at the other.
TEST_F(Process, TwoProcessesServeOnePlayerBase) {
    int portA = 0, portB = 0;
    pid_t a = startServer(portA, {"--find-cooldown", "3600"}, "port-a");
    pid_t b = startServer(portB, {"--find-cooldown", "3600"}, "port-b");
    ASSERT_GT(portA, 0);
    ASSERT_GT(portB, 0);

    std::vector<Signed> players(24);
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < players.size(); ++i)
            threads.emplace_back(
                [&, i] { players[i] = signInAt(i % 2 ? portB : portA, "shared-" + std::to_string(i)); });
        for (auto& t : threads) t.join();
    }
    std::set<int64_t> uids;
    for (const auto& p : players) {
        ASSERT_FALSE(p.token.empty());
        uids.insert(p.uid);
    }
    EXPECT_EQ(uids.size(), players.size());

    const Signed& p = players[0];  // signed in at A
    const Signed& q = players[1];
    const Signed& r = players[2];
    auto at = [&](int port, const std::string& action, const std::string& members, const Signed& who) {
        return ServerHarness::state(post(port, action, members, &who.token));
    };
    for (const Signed* s : {&p, &q, &r})
        ASSERT_EQ(at(portB, "user.uploadSave", ServerHarness::uploadMembers(1, 2), *s), 200);
    ASSERT_EQ(at(portA, "friends.addFriend", friendId(q.uid), p), 200);
    ASSERT_EQ(at(portB, "friends.addFriend", friendId(q.uid), r), 200);
    EXPECT_EQ(at(portA, "friends.addFriend", friendId(p.uid), q), kAlreadyFriend);

    ASSERT_EQ(at(portA, "friends.setFriendTaskTime", friendId(q.uid), p), 200);
    EXPECT_EQ(at(portB, "friends.setFriendTaskTime", friendId(q.uid), p), kFindGameNotUsable);
    EXPECT_TRUE(post(portB, "friends.getFriendTaskUsable", friendId(q.uid), &p.token)["taskUsable"].IsFalse());

    ASSERT_EQ(at(portA, "mining.catchFriend", "{\"catchUid\":" + std::to_string(q.uid) + ",\"expire\":600}", p), 200);
    EXPECT_EQ(at(portB, "mining.catchFriend", "{\"catchUid\":" + std::to_string(q.uid) + ",\"expire\":600}", r),
              kAlreadyCaught);
    EXPECT_EQ(post(portB, "mining.getFriendsMining", "{}", &r.token)["friendsSnapshot"].Size(), 0u);

    kill(a, SIGTERM);
    kill(b, SIGTERM);
    EXPECT_EQ(waitExit(a), 0);
    EXPECT_EQ(waitExit(b), 0);
}

// Players upload to either of two processes, each upload for a player of its own; one
// process is killed outright half-way. Every upload that was answered 200 is there.
TEST_F(Process, KillingOneOfTwoProcessesKeepsEveryAcknowledgedUpload) {
    int portA = 0, portB = 0;
    pid_t a = startServer(portA, {}, "port-a");
    pid_t b = startServer(portB, {}, "port-b");
    ASSERT_GT(portA, 0);
    ASSERT_GT(portB, 0);
    constexpr int kWriters = 8;
    constexpr int kUploads = 40;
    std::vector<std::vector<Signed>> players(kWriters, std::vector<Signed>(kUploads));
    std::vector<std::vector<char>> acked(kWriters, std::vector<char>(kUploads, 0));
    std::atomic<int> total{0};
    std::atomic<bool> killed{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int n = 0; n < kUploads; ++n)
                players[w][n] = signInAt(portB, "writer-" + std::to_string(w) + "-" + std::to_string(n));
            httplib::Client toA("127.0.0.1", portA), toB("127.0.0.1", portB);
            for (int n = 0; n < kUploads; ++n) {
                auto& client = (w + n) % 2 ? toB : toA;
                auto res = client.Post(
                    "/", envelope("user.uploadSave", ServerHarness::uploadMembers(n, n), &players[w][n].token),
                    "application/json; charset=utf-8");
                rapidjson::Document d;
                if (res) d.Parse(res->body.c_str());
                acked[w][n] = ServerHarness::state(d) == 200;
                if (++total == kWriters * kUploads / 2 && !killed.exchange(true)) kill(a, SIGKILL);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(killed.load());
    EXPECT_EQ(waitExit(a), 128 + SIGKILL);
    int kept = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int n = 0; n < kUploads; ++n) {
            SCOPED_TRACE(std::to_string(w) + "/" + std::to_string(n));
            ASSERT_FALSE(players[w][n].token.empty());
            // What went to the process left was answered, all of it.
            if ((w + n) % 2) {
                EXPECT_TRUE(acked[w][n]);
            }
            if (!acked[w][n]) continue;
            auto save = post(portB, "user.getSave", "{\"uid\":" + std::to_string(players[w][n].uid) + "}",
                             &players[0][0].token);
            ASSERT_EQ(ServerHarness::state(save), 200);
            rapidjson::Document stored;
            stored.Parse(save["saveStr"].GetString());
            EXPECT_EQ(stored["mining"]["deep"].GetInt(), n);
            ++kept;
        }
    }
    EXPECT_GT(kept, kWriters * kUploads / 2);
    kill(b, SIGTERM);
    EXPECT_EQ(waitExit(b), 0);
}

namespace {

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// A stop signal ends the server, with its last line, whatever limit its connections are
// under: few connections asked for, or few descriptors left by the system.
TEST_F(Process, StopSignalsEndTheServerUnderEveryLimit) {
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        int openFiles;  // 0 keeps the test's own limit
        int signal;
    };
    const Case cases[] = {
        {"one connection", {"--max-connections", "1"}, 0, SIGTERM},
        {"seven connections", {"--max-connections", "7"}, 0, SIGINT},
        {"eight connections", {"--max-connections", "8"}, 0, SIGTERM},
        {"70 open files", {}, 70, SIGTERM},
        {"hang-up", {}, 0, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto portFile = dir / "port";
        std::filesystem::remove(portFile);
        std::filesystem::remove(log);
        std::vector<std::string> args = {"--listen",    "127.0.0.1:0",     "--db",         db,
                                         "--port-file", portFile.string(), "--keep-alive", "60"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        pid_t pid = -1;
        if (c.openFiles > 0) {
            // The shell lowers both limits and becomes the server, so the server cannot raise them.
            args.insert(args.begin(), {"-c", "ulimit -n " + std::to_string(c.openFiles) + " && exec \"$0\" \"$@\"",
                                       WARELOFT_SERVER_EXE});
            pid = spawnProgram("/bin/sh", args, log);
        } else {
            pid = spawn(args, log);
        }
        ASSERT_GT(pid, 0);
        int port = readPort(portFile);
        ASSERT_GT(port, 0) << fileText(log);
        // An idle keep-alive connection is held open through the stop.
        httplib::Client idle("127.0.0.1", port);
        idle.set_keep_alive(true);
        auto res = idle.Post("/", envelope("auth.signIn", "{\"did\":\"limits\"}", nullptr), "application/json");
        ASSERT_TRUE(res);
        auto signalled = std::chrono::steady_clock::now();
        EXPECT_EQ(kill(pid, c.signal), 0);
        EXPECT_EQ(waitExit(pid), 0);
        // Far below the keep-alive: the stop does not wait for the idle connection to time out.
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));
        EXPECT_NE(fileText(log).find("wareloft-server: stopped"), std::string::npos) << fileText(log);
        EXPECT_FALSE(std::filesystem::exists(portFile));
    }
}

// The port file is written through a fresh name of its own: a link planted where a fixed
// temporary name would be, or at the port file itself, never leads the write elsewhere.
TEST_F(Process, PortFileNeverWritesThroughALink) {
    auto portFile = dir / "port";
    auto victim = dir / "victim";
    auto other = dir / "other-victim";
    std::ofstream(victim) << "precious";
    std::ofstream(other) << "precious too";
    std::filesystem::create_symlink(victim, dir / "port.tmp");
    std::filesystem::create_symlink(other, portFile);
    pid_t pid = spawn({"--listen", "127.0.0.1:0", "--db", db, "--port-file", portFile.string()}, log);
    ASSERT_GT(pid, 0);
    int port = -1;
    for (int i = 0; i < 500 && port <= 0; ++i) {
        if (!std::filesystem::is_symlink(portFile)) port = readPort(portFile);
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(port, 0) << fileText(log);
    EXPECT_EQ(ServerHarness::state(post(port, "auth.signIn", "{\"did\":\"links\"}", nullptr)), 200);
    EXPECT_EQ(fileText(victim), "precious");
    EXPECT_EQ(fileText(other), "precious too");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "port.tmp"));
    EXPECT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(portFile)));
    EXPECT_EQ(fileText(victim), "precious");
    // No temporary file of the server's is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("port.", 0) != 0 || name == "port.tmp") << name;
    }
}

// What must happen once happens once when several processes are asked at the same moment:
// one account per device, one catch of a friend, one find game per cool-down, one delivery
// of a compensation, one use of a gift, one friendship of two who ask each other, and no
// list beyond its limit.
TEST_F(Process, ExactlyOnceActionsHoldAcrossProcesses) {
    for (int processes : {2, 4}) {
        SCOPED_TRACE(std::to_string(processes) + " processes");
        // Built piece by piece: "p" + std::string is a -Werror=restrict false positive of GCC 12 at -O3.
        raceAcross(processes, std::string("p").append(std::to_string(processes)).append("-"));
    }
}

void Process::raceAcross(const int kProcesses, const std::string& tag) {
    constexpr int kRacers = 12;
    std::vector<int> ports;
    std::vector<pid_t> pids;
    {
        std::ofstream seed(dir / "seed.json");
        seed << R"({"gifts":[{"code":")" + tag + R"(ONCE","value":[{"type":0,"cfgid":2001,"count":50}]}]})";
    }
    for (int i = 0; i < kProcesses; ++i) {
        int port = 0;
        pids.push_back(startServer(port, {"--max-friends", "4", "--seed", (dir / "seed.json").string()},
                                   "port-" + std::to_string(i)));
        ASSERT_GT(port, 0);
        ports.push_back(port);
    }
    // Runs one call per racer at once, racer r at process r % kProcesses; returns the states.
    auto race = [&](auto call) {
        std::vector<int> states(kRacers);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int r = 0; r < kRacers; ++r) {
            threads.emplace_back([&, r] {
                ++ready;
                while (ready.load() < kRacers) std::this_thread::yield();
                states[r] = call(r, ports[r % kProcesses]);
            });
        }
        for (auto& t : threads) t.join();
        return states;
    };
    auto count = [](const std::vector<int>& states, int state) {
        return static_cast<int>(std::count(states.begin(), states.end(), state));
    };
    auto at = [](int port, const std::string& action, const std::string& members, const Signed& who) {
        return ServerHarness::state(post(port, action, members, &who.token));
    };

    // One device signing in everywhere at once gets one account.
    std::vector<int64_t> uids(kRacers);
    race([&](int r, int port) {
        uids[r] = signInAt(port, tag + "same-device").uid;
        return 0;
    });
    EXPECT_EQ(std::set<int64_t>(uids.begin(), uids.end()).size(), 1u);
    EXPECT_GT(uids[0], 0);

    std::vector<Signed> racers(kRacers);
    for (int r = 0; r < kRacers; ++r) racers[r] = signInAt(ports[r % kProcesses], tag + "racer-" + std::to_string(r));
    Signed target = signInAt(ports[0], tag + "target");
    ASSERT_EQ(at(ports[0], "user.uploadSave", ServerHarness::uploadMembers(1, 2), target), kOk);
    for (const Signed& s : racers)
        ASSERT_EQ(at(ports[1], "user.uploadSave", ServerHarness::uploadMembers(1, 2), s), kOk);

    // Racers ask the target for friendship at once: the target's list holds four, no more.
    auto added = race([&](int r, int port) { return at(port, "friends.addFriend", friendId(target.uid), racers[r]); });
    EXPECT_EQ(count(added, kOk), 4);
    EXPECT_EQ(count(added, kFriendListFull), kRacers - 4);
    auto friends = post(ports[1], "friends.getFriendsSnapshot", "{}", &target.token);
    EXPECT_EQ(friends["snapshots"].Size(), 4u);
    std::vector<int> friendsOfTarget;
    for (int r = 0; r < kRacers; ++r)
        if (added[r] == kOk) friendsOfTarget.push_back(r);

    // The target's friends all catch it at once: one catch.
    auto caught = race([&](int r, int port) {
        if (std::find(friendsOfTarget.begin(), friendsOfTarget.end(), r) == friendsOfTarget.end()) return -1;
        return at(port, "mining.catchFriend", "{\"catchUid\":" + std::to_string(target.uid) + ",\"expire\":600}",
                  racers[r]);
    });
    EXPECT_EQ(count(caught, kOk), 1);
    EXPECT_EQ(count(caught, kAlreadyCaught), 3);

    // The same player's find game in one tower, asked everywhere at once: played once.
    const Signed& player = racers[friendsOfTarget[0]];
    auto played =
        race([&](int, int port) { return at(port, "friends.setFriendTaskTime", friendId(target.uid), player); });
    EXPECT_EQ(count(played, kOk), 1);
    EXPECT_EQ(count(played, kFindGameNotUsable), kRacers - 1);

    // One gift code used by one player everywhere at once: paid once.
    auto gifts =
        race([&](int, int port) { return at(port, "gift.getReward", "{\"saveStr\":\"" + tag + "ONCE\"}", player); });
    EXPECT_EQ(count(gifts, kOk), 1);
    EXPECT_EQ(count(gifts, kGiftCodeUsed), kRacers - 1);

    // A compensation fetched everywhere at once is delivered once.
    pid_t adminPid = spawn(
        {"admin", "--db", db, "add-compensation", std::to_string(player.uid), R"({"type":0,"cfgid":2001,"count":7})"},
        log);
    ASSERT_EQ(waitExit(adminPid), 0);
    std::atomic<int> delivered{0};
    race([&](int, int port) {
        auto reply = post(port, "compensate.getCompensate", "{}", &player.token);
        if (ServerHarness::state(reply) == kOk) delivered += static_cast<int>(reply["value"].Size());
        return 0;
    });
    EXPECT_EQ(delivered.load(), 1);

    // Two who ask each other at once, again and again, end friends once.
    const Signed& x = racers[kRacers - 1];
    const Signed& y = racers[kRacers - 2];
    auto mutual = race([&](int r, int port) {
        return r % 2 ? at(port, "friends.addFriend", friendId(y.uid), x)
                     : at(port, "friends.addFriend", friendId(x.uid), y);
    });
    EXPECT_EQ(count(mutual, kOk), 1);
    EXPECT_EQ(count(mutual, kAlreadyFriend), kRacers - 1);

    for (pid_t pid : pids) kill(pid, SIGTERM);
    for (pid_t pid : pids) EXPECT_EQ(waitExit(pid), 0);
}
