/*
 * Sends raw HTTP requests to a game server run by the harness and checks the replies as text: a
 * failure is told by the __state member while the HTTP status stays 200. The fixture sets a body
 * limit and a log hook before it starts the server. The hook fills a list that the log test reads
 * back under the same mutex.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "ServerHarness.h"
#include "server/ResultCodes.h"

using namespace wareloft::server;
using namespace wareloft::server::test;

namespace {

struct LogEntry {
    std::string action;
    int state;
    int64_t uid;
};

class Wire : public ::testing::Test {
protected:
    void SetUp() override {
        // At 64 KiB the limit is 65536 bytes, so the "oversized" case is exactly one byte too
        // long.
        h.options.maxBody = 64 * 1024;
        h.options.log = [this](std::string_view action, int state, int64_t uid) {
            // The hook can run on a server thread while the test reads the list, so both sides
            // take the lock.
            std::lock_guard lock(mutex);
            // The action comes as a view, so its text is copied to outlive the call.
            logs.push_back({std::string(action), state, uid});
        };
        h.start();
    }
    ServerHarness h;
    std::mutex mutex;
    std::vector<LogEntry> logs;
};

std::string enc(const std::string& json) { return urlEncode(json); }

}  // namespace

TEST_F(Wire, MalformedBodiesGetFailureCodesUnderHttp200) {
    Player p = h.signIn("dev-1");
    // envelope takes the token by pointer, and nullptr builds a request without one.
    std::string t = p.token;
    struct Case {
        std::string name;
        std::string body;
        int state;
    } cases[] = {
        {"empty", "", kMalformedRequest},
        {"bad escape", "%7B%2", kMalformedRequest},
        {"escape with non-hex", enc("{\"__action\":\"user.getSave\"") + "%zz", kMalformedRequest},
        {"not json", "hello", kMalformedRequest},
        {"trailing garbage", enc("{\"__action\":\"a\",\"__clientVersion\":1} x"), kMalformedRequest},
        {"array", enc("[1,2]"), kMalformedRequest},
        {"string", enc("\"x\""), kMalformedRequest},
        {"invalid utf-8", enc("{\"__action\":\"\xff\xfe\",\"__clientVersion\":1}"), kMalformedRequest},
        {"deeply nested", std::string(30000, '[') + std::string(30000, ']'), kMalformedRequest},
        {"unterminated nesting", std::string(60000, '{'), kMalformedRequest},
        // The game could not read these back: nesting past 512, a number beyond a double's range
        // (a 200-digit mantissa with e222, which RapidJSON alone reads as infinity).
        {"nested past 512",
         enc("{\"__action\":\"user.getSave\",\"__clientVersion\":1,\"x\":" + std::string(512, '[') +
             std::string(512, ']') + "}"),
         kMalformedRequest},
        {"number beyond a double",
         enc("{\"__action\":\"user.getSave\",\"__clientVersion\":1,\"x\":1" + std::string(199, '7') + "e222}"),
         kMalformedRequest},
        {"no action", enc("{\"__clientVersion\":1}"), kBadMember},
        {"action not a string", enc("{\"__action\":5,\"__clientVersion\":1}"), kBadMember},
        {"no client version", enc("{\"__action\":\"user.getSave\"}"), kBadMember},
        {"client version as text", enc("{\"__action\":\"user.getSave\",\"__clientVersion\":\"1\"}"), kBadMember},
        {"client version fraction", enc("{\"__action\":\"user.getSave\",\"__clientVersion\":1.0}"), kBadMember},
        {"unknown action", envelope("user.deleteEverything", "{}", &t), kUnknownAction},
        {"sign-out is the client's own", envelope("auth.signOut", "{}", &t), kUnknownAction},
        {"token not a string", enc("{\"uid\":1,\"__action\":\"user.getSave\",\"__token\":7,\"__clientVersion\":1}"),
         kBadMember},
        {"no token", envelope("user.getSave", "{\"uid\":1}", nullptr), kTokenInvalid},
        {"uid as text", envelope("user.getSave", "{\"uid\":\"100001\"}", &t), kBadMember},
        {"uid fraction", envelope("user.getSave", "{\"uid\":100001.5}", &t), kBadMember},
        {"uid beyond 32 bits", envelope("user.getSave", "{\"uid\":4294967297}", &t), kBadMember},
        {"oversized", std::string(64 * 1024 + 1, 'a'), kBodyTooLarge},
        {"far oversized", std::string(300 * 1024, 'a'), kBodyTooLarge},
    };
    // The nesting bodies are 60000 bytes, below the limit, so their state comes from parsing and
    // not from the size check. The 512 arrays sit inside the request object, which makes the depth
    // 513. The uid 4294967297 is 2^32 + 1 and would turn into 1 if it were cut to 32 bits.
    for (const auto& c : cases) {
        // Starts at 0, so a 200 below can only have come from postRaw.
        int http = 0;
        auto reply = h.postRaw(c.body, &http);
        EXPECT_EQ(http, 200) << c.name;
        EXPECT_EQ(ServerHarness::state(reply), c.state) << c.name << ": " << h.lastBody;
    }
    // The server is still serving after all of that.
    EXPECT_EQ(h.status("user.getSave", "{\"uid\":" + std::to_string(p.uid) + "}", p), kNoSave);
}

TEST_F(Wire, OtherMethodsThanPostAreRefused) {
    httplib::Client client("127.0.0.1", h.port());
    client.set_tcp_nodelay(true);
    std::vector<httplib::Result> results;
    results.push_back(client.Get("/game"));
    results.push_back(client.Put("/game", "{}", "application/json"));
    results.push_back(client.Delete("/game"));
    results.push_back(client.Patch("/game", "{}", "application/json"));
    results.push_back(client.Options("/game"));
    for (auto& r : results) {
        // A Result is empty when the transfer itself failed, and the next lines dereference it.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "{\"__state\":601}");
    }
}

TEST_F(Wire, RepliesAreCompactJsonWithTheStateFirst) {
    Player p = h.signIn("dev-compact");
    h.status("user.uploadSave", ServerHarness::uploadMembers(4, 20), p);
    h.call("user.getSave", "{\"uid\":" + std::to_string(p.uid) + "}", p);
    // rfind from position 0 matches at the start or not at all, so this is a prefix test.
    EXPECT_EQ(h.lastBody.rfind("{\"__state\":200,\"saveStr\":", 0), 0u) << h.lastBody;
    rapidjson::Document d;
    d.Parse(h.lastBody.c_str());
    // Parsing and writing the reply again must give the same bytes; a single space after a colon
    // would already differ.
    EXPECT_EQ(compact(d), h.lastBody);
}

TEST_F(Wire, LogsCarryActionStateAndUidOnly) {
    Player p = h.signIn("dev-log");
    // A player befriending itself is a failure with a known action, so the entry keeps its name
    // and uid.
    h.status("friends.addFriend", "{\"friendId\":" + std::to_string(p.uid) + "}", p);
    h.postRaw(envelope("no.such", "{}", &p.token));
    std::lock_guard lock(mutex);
    // One entry for each request: the sign-in, the refused friend request and the unknown action.
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].action, "auth.signIn");
    EXPECT_EQ(logs[0].state, 200);
    EXPECT_EQ(logs[0].uid, p.uid);
    EXPECT_EQ(logs[1].action, "friends.addFriend");
    EXPECT_EQ(logs[1].state, kSelfTarget);
    EXPECT_EQ(logs[1].uid, p.uid);
    // A name the server does not know is not copied into the log.
    EXPECT_EQ(logs[2].action, "-");
    EXPECT_EQ(logs[2].state, kUnknownAction);
}
