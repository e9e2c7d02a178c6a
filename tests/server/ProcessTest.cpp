#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ServerHarness.h"

extern char** environ;

using namespace wareloft::server;
using namespace wareloft::server::test;

namespace {

pid_t spawn(const std::vector<std::string>& args, const std::string& logFile, const std::string& outFile = "/dev/null") {
    std::vector<char*> argv;
    std::string exe = WARELOFT_SERVER_EXE;
    argv.push_back(exe.data());
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child to end; -1 when it had not ended after a few seconds.
int waitExit(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

int readPort(const std::filesystem::path& file) {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(file);
        int port = 0;
        if (in >> port && port > 0) return port;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

class Process : public ::testing::Test {
protected:
    void SetUp() override {
        dir = freshDir("proc");
        db = (dir / "game.db").string();
        log = (dir / "server.log").string();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Starts the executable and returns its pid with the port it chose.
    pid_t startServer(int& port, std::vector<std::string> extra = {}) {
        auto portFile = dir / "port";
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
    std::filesystem::path dir;
    std::string db, log;
};

}  // namespace

TEST_F(Process, RunsFromTheCommandLineWithSeedAndStopsOnSignals) {
    {
        std::ofstream seed(dir / "seed.json");
        seed << R"({"players":[{"did":"seed-1","snapshot":{"score":4,"profile":{"name":"Sam"}},"save":{"mining":{"deep":31}}},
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
