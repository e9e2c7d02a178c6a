/*
 * Fetches server lists and single servers from a loopback file host and compares what the
 * provider's callbacks receive. Each helper puts or picks a file, starts the request, and pumps
 * the engine until no HTTP request is pending, after which the callback's copy can be read. The
 * market channel name selects the folder on the host, "dev" after the configuration is cleared.
 * The last test leaves the network aside and looks at how the chosen server is stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileHost.h"
#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "kit/MarketChannelConfMgr.h"
#include "netkit/GameServerListProvider.h"
#include "netkit/QDHttpClient.h"

namespace {

struct ListAnswer {
    int calls = 0;
    bool ok = false;
    std::vector<GameServer> servers;
};

struct ServerAnswer {
    int calls = 0;
    bool ok = false;
    GameServer server;
};

class GameServerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        QD::MarketChannelConfMgr::getInstance()->clear();
    }
    // Requests are finished before the client singleton they run on is destroyed.
    void TearDown() override {
        EXPECT_TRUE(settle());
        QDHttpClient::destroyInstance();
    }
    static bool settle() {
        // The frames run only if the wait succeeded, and the comma makes their part true, so the
        // result tells whether the queue emptied in time.
        return engine::test::pumpUntil([] { return QDHttpClient::pendingCount() == 0; }, 10) &&
               (engine::test::runFrames(2), true);
    }

    // Overwrites the one list file and fetches it. The callback fills a local by reference, so
    // settle() has to finish before the return.
    ListAnswer list(const std::string& body, int status = 200) {
        host_.put("/dev/serverlist.json", body, status);
        ListAnswer answer;
        provider_.getGameServerList([&answer](bool ok, const std::vector<GameServer>& servers) {
            ++answer.calls;
            answer.ok = ok;
            answer.servers = servers;
        });
        // The answer has to come later, never from inside the call.
        EXPECT_EQ(answer.calls, 0);
        EXPECT_TRUE(settle());
        return answer;
    }

    // Takes the provider as an argument so that tests can aim at other base addresses; id is
    // ignored for the recommended server.
    ServerAnswer server(GameServerListProvider& provider, bool recommended, int id = 0) {
        ServerAnswer answer;
        auto cb = [&answer](bool ok, const GameServer& s) {
            ++answer.calls;
            answer.ok = ok;
            answer.server = s;
        };
        if (recommended) {
            provider.getRecommandGameServer(cb);
        } else {
            provider.getGameServer(id, cb);
        }
        EXPECT_TRUE(settle());
        return answer;
    }

    netkit_test::FileHost host_;
    // Declared after host_ because its initializer asks the host for its address.
    GameServerListProvider provider_{host_.base()};
};

TEST_F(GameServerListTest, ListReadsEntriesUntilTheFirstThatIsNone) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        bool ok;
        std::vector<int> ids;
    };
    // Reading stops at the first entry that is not an object: with 1, then the number 5, then 3,
    // the callback gets false with server 1 alone. An absent or empty list is a success with no
    // servers, while a 500 fails even though its body is well formed.
    const Case cases[] = {
        {"two entries",
         R"({"servers":[{"id":1,"name":"a","host":"h1","port":80,"state":"normal"},{"id":2}]})",
         200,
         true,
         {1, 2}},
        {"second is a number", R"({"servers":[{"id":1},5,{"id":3}]})", 200, false, {1}},
        {"empty list", R"({"servers":[]})", 200, true, {}},
        {"no servers member", R"({})", 200, true, {}},
        {"not JSON", "<html>", 200, false, {}},
        {"server error", R"({"servers":[{"id":1}]})", 500, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = list(c.body, c.status);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.ok, c.ok);
        std::vector<int> ids;
        for (const auto& s : answer.servers) ids.push_back(s.id);
        EXPECT_EQ(ids, c.ids);
    }
    // An empty object still counts as an entry; its missing fields read as -1, empty text and
    // state 5.
    auto answer = list(R"({"servers":[{"id":1,"name":"a","host":"h1","port":80,"state":"normal"},{}]})");
    ASSERT_EQ(answer.servers.size(), 2u);
    EXPECT_EQ(answer.servers[0].toString(), "id : 1, name : a, host : h1, port : 80, state : 0");
    EXPECT_EQ(answer.servers[1].toString(), "id : -1, name : , host : , port : -1, state : 5");
    EXPECT_EQ(host_.asked().back(), "/dev/serverlist.json");
}

TEST_F(GameServerListTest, StateTextsMapToTheirNumbers) {
    // The match is exact and case-sensitive, and 5 stands for any text not recognised.
    const std::pair<const char*, int> cases[] = {{"normal", 0}, {"busy", 1}, {"overload", 2}, {"full", 3},
                                                 {"down", 4},   {"Busy", 5}, {"", 5}};
    for (const auto& [text, state] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(GameServer::stateFromText(text), state);
    }
}

TEST_F(GameServerListTest, OneServerOrTheRecommendedOne) {
    QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.name", "store");
    host_.put("/store/server-7.json", "missing", 404);
    host_.put("/store/server-8.json", R"({"id":8,"host":"h8","port":9000,"state":"full"})");
    host_.put("/store/recommand.json", R"([1])");

    auto missing = server(provider_, false, 7);
    EXPECT_EQ(missing.calls, 1);
    EXPECT_FALSE(missing.ok);
    // On failure the callback gets a server of zeros, unlike the -1 and 5 that an empty object
    // reads as.
    EXPECT_EQ(missing.server.toString(), "id : 0, name : , host : , port : 0, state : 0");

    auto found = server(provider_, false, 8);
    EXPECT_TRUE(found.ok);
    EXPECT_EQ(found.server.toString(), "id : 8, name : , host : h8, port : 9000, state : 3");

    // The file holds an array, which is not a server object, so the call fails although the status
    // is 200.
    auto recommended = server(provider_, true);
    EXPECT_EQ(recommended.calls, 1);
    EXPECT_FALSE(recommended.ok);
    EXPECT_EQ(host_.asked(),
              (std::vector<std::string>{"/store/server-7.json", "/store/server-8.json", "/store/recommand.json"}));

    GameServerListProvider refused("http://127.0.0.1:" + std::to_string(netkit_test::closedPort()));
    auto none = server(refused, true);
    EXPECT_EQ(none.calls, 1);
    EXPECT_FALSE(none.ok);

    // With a base this long the provider reports failure without asking the host, whose log stays
    // at three paths.
    GameServerListProvider tooLong(host_.base() + "/" + std::string(250, 'a'));
    auto longAnswer = server(tooLong, false, 8);
    EXPECT_EQ(longAnswer.calls, 1);
    EXPECT_FALSE(longAnswer.ok);
    EXPECT_EQ(host_.asked().size(), 3u);
    // The failed requests above must release their callback objects too.
    EXPECT_EQ(engine::Object::liveCount("GameServerListProviderCB"), 0u);
}

TEST_F(GameServerListTest, TheChosenServerIsStoredWithoutAFlush) {
    // With nothing saved, the reader falls back to the same values as an empty object.
    EXPECT_EQ(provider_.getLastChooseServer().toString(), "id : -1, name : , host : , port : -1, state : 5");
    auto& settings = engine::Settings::instance();
    auto flushes = settings.flushCount();
    GameServer s;
    s.id = 3;
    s.name = "three";
    s.host = "h3";
    s.port = 7000;
    s.state = GameServer::BUSY;
    provider_.saveChooseServer(s);
    EXPECT_EQ(settings.flushCount(), flushes);
    // The state is not kept: saved as BUSY, it reads back as 5.
    EXPECT_EQ(provider_.getLastChooseServer().toString(), "id : 3, name : three, host : h3, port : 7000, state : 5");
}

}  // namespace
