/*
 * Puts the server under parallel load and through quick start and stop cycles. The first test has
 * threads talk to one harness over HTTP, each with its own connection and player, and gathers
 * their failures in one atomic counter that is read after the threads are joined. The second runs
 * HttpServer directly on a single GameService, with a new server in each round.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ServerHarness.h"
#include "server/ResultCodes.h"
#include "tests/common/TestFolders.h"

using namespace wareloft::server;
using namespace wareloft::server::test;

// Eight clients at once befriend one player, upload and read; every request must succeed
// and the friendships must all be there afterwards, each one mutual.
TEST(Concurrency, ParallelClientsAllSucceed) {
    ServerHarness h("conc");
    h.start();
    // The hub needs its save before the threads start, because they read it with user.getSave and
    // a player without one gets kNoSave.
    Player hub = h.playerWithSave("hub");
    constexpr int kClients = 8;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            // The threads do not share h.call, which leaves the latest reply in h.lastBody.
            httplib::Client client("127.0.0.1", h.port());
            client.set_tcp_nodelay(true);
            auto post = [&](const std::string& action, const std::string& members, const std::string* token) {
                auto res = client.Post("/", envelope(action, members, token), "application/json");
                rapidjson::Document d;
                if (res) d.Parse(res->body.c_str());
                return d;
            };
            auto in = post("auth.signIn", "{\"did\":\"client-" + std::to_string(c) + "\"}", nullptr);
            if (ServerHarness::state(in) != kOk) {
                failures++;
                // Without a token nothing further can be asked, so a failed sign-in counts once
                // and ends this client.
                return;
            }
            std::string token = in["token"].GetString();
            auto expect = [&](const rapidjson::Document& d) {
                if (ServerHarness::state(d) != kOk) failures++;
            };
            expect(post("friends.addFriend", "{\"friendId\":" + std::to_string(hub.uid) + "}", &token));
            for (int i = 0; i < 10; ++i) {
                expect(post("user.uploadSave", ServerHarness::uploadMembers(i, c), &token));
                expect(post("friends.getFriendsSnapshot", "{}", &token));
                expect(post("user.getSave", "{\"uid\":" + std::to_string(hub.uid) + "}", &token));
            }
        });
    }
    // Joining comes before the counter is read, and destroying a thread that is still joinable
    // would end the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    auto reply = h.call("friends.getFriendsSnapshot", "{}", hub);
    ASSERT_EQ(ServerHarness::state(reply), kOk);
    // Friends without a save are left out of this list, so a count of eight needs both the
    // friendship and an upload from each client.
    EXPECT_EQ(reply["snapshots"].Size(), static_cast<rapidjson::SizeType>(kClients));
}

// A stop right after the start must not be lost (the destructor would wait forever).
TEST(Concurrency, StopRightAfterStartEnds) {
    auto dir = freshDir("stop");
    const testfolders::ScopedFolder removed{dir};
    TestDatabase db(dir);
    ServiceOptions options;
    options.dbPath = db.target();
    {
        GameService service(options);
        // Whether a stop overtakes the start depends on timing, so one round could pass by luck.
        for (int i = 0; i < 20; ++i) {
            HttpServer http(service);
            ASSERT_GT(http.bind("127.0.0.1", 0), 0);
            http.start();
            http.stop();
        }
    }
}
