#pragma once

#include <fcntl.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
#include <memory>
#include <random>
#include <string>

#include "server/GameService.h"
#include "server/HttpServer.h"
#include "server/UrlCodec.h"
#include "tests/common/TestFolders.h"

extern char** environ;

namespace wareloft::server::test {

inline std::filesystem::path freshDir(const std::string& tag) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("wareloft-server-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// The database of one test: a file in the test's folder, or, when WARELOFT_TEST_POSTGRES
// names a PostgreSQL database (scripts/with-postgres), a schema of its own there.
class TestDatabase {
public:
    explicit TestDatabase(const std::filesystem::path& dir) {
        const char* server = std::getenv("WARELOFT_TEST_POSTGRES");
        if (!server || !*server) {
            target_ = (dir / "server.db").string();
            return;
        }
        base_ = server;
        std::random_device rd;
        schema_ = "t" + std::to_string(rd()) + "_" + std::to_string(rd());
        Connection admin(base_);
        admin.exec(("CREATE SCHEMA " + schema_).c_str());
        // Named after the schema too, so a test can find its own server's sessions.
        target_ = base_ + (base_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_ +
                  "&application_name=" + schema_;
    }
    ~TestDatabase() {
        if (schema_.empty()) return;
        try {
            Connection admin(base_);
            admin.exec(("DROP SCHEMA " + schema_ + " CASCADE").c_str());
        } catch (const DbError&) {
            // The server's temporary folder goes with the run.
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& target() const { return target_; }
    const std::string& schema() const { return schema_; }
    const std::string& server() const { return base_; }
    static bool postgres() {
        const char* server = std::getenv("WARELOFT_TEST_POSTGRES");
        return server && *server;
    }

private:
    std::string base_, schema_, target_;
};

// Starts a program with its output to outFile and its errors appended to logFile; -1 when it cannot.
// ownSession starts it in a session of its own, where the kernel gives a busy machine's CPU out
// to each session alike.
inline pid_t spawnProgram(std::string exe, const std::vector<std::string>& args, const std::string& logFile,
                          const std::string& outFile = "/dev/null", bool ownSession = false) {
    std::vector<char*> argv;
    argv.push_back(exe.data());
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child to end; -1 when it had not ended after a few seconds.
inline int waitExit(pid_t pid) {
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

// The port a server wrote to its port file; -1 when none came within a few seconds.
inline int readPort(const std::filesystem::path& file) {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(file);
        int port = 0;
        if (in >> port && port > 0) return port;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

inline std::string compact(const rapidjson::Value& v) {
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    v.Accept(w);
    return b.GetString();
}

// The request body as the game's client builds it: the members, then the envelope.
inline std::string envelope(const std::string& action, const std::string& members, const std::string* token) {
    rapidjson::Document doc;
    doc.Parse(members.c_str());
    if (!doc.IsObject()) doc.SetObject();
    auto& a = doc.GetAllocator();
    doc.AddMember("__action", rapidjson::Value(action.c_str(), a), a);
    if (token) doc.AddMember("__token", rapidjson::Value(token->c_str(), a), a);
    doc.AddMember("__clientVersion", 1, a);
    return urlEncode(compact(doc));
}

struct Player {
    int64_t uid = 0;
    std::string token;
};

// A server on 127.0.0.1 port 0 with its own database and a clock the test moves.
class ServerHarness {
public:
    explicit ServerHarness(const std::string& tag = "t")
        : dir_(freshDir(tag)), db_(std::make_unique<TestDatabase>(dir_)) {
        options.dbPath = db_->target();
        options.clock = [this] { return clock.load(); };
        options.randomSeed = 7;
    }
    ~ServerHarness() {
        stop();
        db_.reset();
        testfolders::remove(dir_);
    }

    void start() {
        service_ = std::make_unique<GameService>(options);
        http_ = std::make_unique<HttpServer>(*service_, limits);
        port_ = http_->bind("127.0.0.1", 0);
        http_->start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_keep_alive(true);
        client_->set_tcp_nodelay(true);
    }
    void stop() {
        client_.reset();
        http_.reset();
        service_.reset();
    }
    // Stops serving, leaving the service and the database as they are.
    void stopHttp() { http_->stop(); }
    void restart() {
        stop();
        start();
    }

    int port() const { return port_; }
    const std::filesystem::path& dir() const { return dir_; }
    const TestDatabase& database() const { return *db_; }
    GameService& service() { return *service_; }

    // Posts a raw body; returns the parsed reply (an empty document when unreadable).
    rapidjson::Document postRaw(const std::string& body, int* httpStatus = nullptr) {
        auto res = client_->Post("/game", body, "application/json; charset=utf-8");
        rapidjson::Document doc;
        if (!res) return doc;
        if (httpStatus) *httpStatus = res->status;
        lastBody = res->body;
        doc.Parse(res->body.c_str());
        return doc;
    }

    rapidjson::Document call(const std::string& action, const std::string& members, const Player& p) {
        return postRaw(envelope(action, members, &p.token));
    }

    static int state(const rapidjson::Document& d) {
        if (!d.IsObject() || !d.HasMember("__state") || !d["__state"].IsInt()) return -1;
        return d["__state"].GetInt();
    }

    int status(const std::string& action, const std::string& members, const Player& p) {
        return state(call(action, members, p));
    }

    Player signIn(const std::string& did, const std::string& extra = "") {
        std::string members = "{\"did\":\"" + did + "\",\"platform\":2,\"mname\":\"dev\"" + extra + "}";
        auto reply = postRaw(envelope("auth.signIn", members, nullptr));
        Player p;
        if (state(reply) == 200) {
            p.uid = reply["uid"].GetInt64();
            p.token = reply["token"].GetString();
        }
        return p;
    }

    // A minimal snapshot and save the game would upload.
    static std::string uploadMembers(int score, int deep, const std::string& name = "Ann") {
        std::string save = "{\"user\":{\"uid\":1},\"mining\":{\"deep\":" + std::to_string(deep) + "}}";
        rapidjson::Document d;
        d.SetObject();
        auto& a = d.GetAllocator();
        rapidjson::Value snap(rapidjson::kObjectType);
        snap.AddMember("score", score, a);
        snap.AddMember("residentCount", 3, a);
        rapidjson::Value profile(rapidjson::kObjectType);
        profile.AddMember("name", rapidjson::Value(name.c_str(), a), a);
        snap.AddMember("profile", profile, a);
        snap.AddMember("version", 100, a);
        d.AddMember("snapshot", snap, a);
        d.AddMember("saveStr", rapidjson::Value(save.c_str(), a), a);
        return compact(d);
    }

    Player playerWithSave(const std::string& did, int score = 5, int deep = 20) {
        Player p = signIn(did);
        status("user.uploadSave", uploadMembers(score, deep, did), p);
        return p;
    }

    std::atomic<int64_t> clock{1'800'000'000};
    ServiceOptions options;
    HttpOptions limits;
    std::string lastBody;

private:
    std::filesystem::path dir_;
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<GameService> service_;
    std::unique_ptr<HttpServer> http_;
    std::unique_ptr<httplib::Client> client_;
    int port_ = -1;
};

}  // namespace wareloft::server::test
