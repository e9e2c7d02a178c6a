/*
 * Tests the client's request queue, sign-in and reply handling against a scripted server on
 * loopback. A request sent without a token waits in a queue while one sign-in runs. The new token
 * then releases the queue in order, and a failed sign-in fails it in order. The fake server names
 * each token after the index of the sign-in request it answers, so "tok-4" came from the fifth
 * request it saw; this is how the tests tell which sign-in a request used. The client is one
 * shared instance, so tests that loop over cases sign out and clear its server table between
 * rounds.
 */
#include "netkit/WeakClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "FakeGameServer.h"
#include "NetkitFixture.h"
#include "kit/MD5.h"
#include "kit/MobileQQCenter.h"
#include "netkit/ServerEnvelope.h"

using netkit_test::FakeGameServer;
using netkit_test::Replies;

namespace {

class WeakClientTest : public netkit_test::NetkitTest {};

// Answers 511 for the first `refusals` requests of an action, then as the default does.
FakeGameServer::Script refuseFirst(std::map<std::string, int> refusals) {
    // The counts and the mutex sit behind shared pointers so that copies of the returned lambda
    // work on the same counts, and so that a lambda that is not mutable can still change them.
    auto counts = std::make_shared<std::map<std::string, int>>(std::move(refusals));
    auto mutex = std::make_shared<std::mutex>();
    return [counts, mutex](const rapidjson::Document&, const std::string& action, int index) {
        std::lock_guard lock(*mutex);
        auto it = counts->find(action);
        if (it != counts->end() && it->second != 0) {
            // Only positive counts go down. A count of 1 refuses once and then lets the action
            // through, while -1 never reaches 0 and so refuses for good.
            if (it->second > 0) --it->second;
            return std::string("{\"__state\":511}");
        }
        return FakeGameServer::defaultReply(action, index);
    };
}

TEST_F(WeakClientTest, EnvelopeAddsTheThreeMembersAfterTheCallersInOrder) {
    FakeGameServer server;
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    client()->send("x.empty", empty(), replies.callback("empty"));
    rapidjson::Document members;
    members.Parse(R"({"b":1,"a":{"n":[1,2.5]},"t":"a b+~_*\u00e9/","__token":"forged"})");
    client()->send("x.members", members, replies.callback("members"));
    // A default-made document is JSON null. It is taken as a request without members, just like an
    // empty object, whereas an array is refused, as a later test shows.
    client()->send("x.null", rapidjson::Document(), replies.callback("null"));
    ASSERT_TRUE(pumpUntilReplies(replies, 3));

    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 4u);
    // Entry 0 is the sign-in that the first request started, so the three requests are entries 1
    // to 3.
    EXPECT_EQ(seen[1].json, R"({"__action":"x.empty","__token":"tok-0","__clientVersion":0})");
    EXPECT_EQ(seen[2].json,
              "{\"b\":1,\"a\":{\"n\":[1,2.5]},\"t\":\"a b+~_*\xC3\xA9/\","
              "\"__action\":\"x.members\",\"__token\":\"tok-0\",\"__clientVersion\":0}");
    EXPECT_EQ(seen[3].json, R"({"__action":"x.null","__token":"tok-0","__clientVersion":0})");
    for (const auto& s : seen) EXPECT_EQ(s.contentType, "application/json; charset=utf-8");
    EXPECT_TRUE(members.HasMember("__token")) << "the caller's document is left alone";
}

TEST_F(WeakClientTest, SignInCarriesDeviceChannelAndMarketIdOnlyWhenSet) {
    FakeGameServer server;
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    client()->send("auth.signIn", empty(), replies.callback("first"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));

    PlatFormInfo::getInstance()->setInfo("other_id", "android-123");
    QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.name", "huawei");
    // The user centre learns the market id from the Java side when the app launches.
    auto java = std::make_shared<engine::InProcessJavaPeer>();
    java->setSyncAnswer("userCenterGetUid", std::string("m-42"));
    engine::JavaPeer::install(java);
    QD::UserCenter::getInstance()->applicationDidFinishLaunching();
    client()->send("auth.signIn", empty(), replies.callback("second"));
    ASSERT_TRUE(pumpUntilReplies(replies, 2));

    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    // With nothing set, the device is "unknown device", the channel is "dev" and mid is left out.
    // A sign-in has no __token, and its members come in a different order from those of other
    // requests.
    EXPECT_EQ(seen[0].json,
              R"({"did":"unknown device","platform":2,"__clientVersion":0,"__action":"auth.signIn","mname":"dev"})");
    // Once other_id is set, did is the MD5 of the id and not the id itself. The market id now
    // follows as the last member.
    EXPECT_EQ(seen[1].json, "{\"did\":\"" + MD5(std::string("android-123")).toString() +
                                "\",\"platform\":2,\"__clientVersion\":0,\"__action\":\"auth.signIn\","
                                "\"mname\":\"huawei\",\"mid\":\"m-42\"}");
    // The whole reply reaches the caller, and the client keeps token and uid.
    EXPECT_EQ(replies.list[0].code, 200);
    EXPECT_EQ(replies.list[0].json, R"({"__state":200,"token":"tok-0","uid":100001})");
    // The second sign-in was the server's request number 1, so its token has replaced tok-0.
    EXPECT_EQ(client()->getToken(), "tok-1");
    EXPECT_EQ(client()->uid, 100001);
}

// A platform whose QQ centre is supported signs in with the QQ user's market name and id.
class SupportedQQCenter : public MobileQQCenter {
public:
    bool isSupport() override { return true; }
    std::string getUserMarketName() override { return "qq"; }
    std::string getUserMarketId() override { return id; }
    std::string id;
};

TEST_F(WeakClientTest, WhereTheQQCentreIsSupportedItNamesTheMarketUser) {
    FakeGameServer server;
    initWith({{server.url(), {"auth"}}});
    MobileQQCenter::resetInstance();
    auto* qq = new SupportedQQCenter;
    // The centre is reached through a static pointer, so the test puts its own object there after
    // a reset and resets again before it ends. The raw pointer is kept so that the id can be
    // changed between the two sign-ins.
    MobileQQCenter::m_sInstance = qq;
    QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.name", "huawei");
    Replies replies;
    client()->send("auth.signIn", empty(), replies.callback("no id"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    qq->id = "q-7";
    client()->send("auth.signIn", empty(), replies.callback("id"));
    ASSERT_TRUE(pumpUntilReplies(replies, 2));
    MobileQQCenter::resetInstance();

    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    // The closing brace in the searched text shows that mname is the last member, so an empty id
    // adds no mid. It also shows that the QQ name wins over the "huawei" channel set above.
    EXPECT_NE(seen[0].json.find(R"("mname":"qq"})"), std::string::npos) << seen[0].json;
    EXPECT_NE(seen[1].json.find(R"("mname":"qq","mid":"q-7"})"), std::string::npos) << seen[1].json;
}

TEST_F(WeakClientTest, RequestsBeforeSignInWaitForOneSignInAndGoInOrderWithItsToken) {
    FakeGameServer server;
    initWith({{server.url(), {"auth", "x"}}});
    // The capture has to exist before the first send, or the lines logged by the sign-in would
    // escape the token check at the end.
    engine::test::LogCapture log;
    Replies replies;
    client()->send("x.a", empty(), replies.callback("a"));
    client()->send("x.b", empty(), replies.callback("b"));
    client()->send("x.c", empty(), replies.callback("c"));
    // Nothing has been pumped yet, so this is the state that the three sends leave behind: the
    // first one started the sign-in, and the other two only joined the queue.
    EXPECT_EQ(client()->queuedCount(), 3u);
    EXPECT_TRUE(client()->isSigningIn());
    EXPECT_TRUE(replies.list.empty());
    ASSERT_TRUE(pumpUntilReplies(replies, 3));

    // Three requests cost one sign-in, which took index 0. That is why each of the three carries
    // tok-0.
    EXPECT_EQ(server.actions(), (std::vector<std::string>{"auth.signIn", "x.a", "x.b", "x.c"}));
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(server.seen()[i].token, "tok-0");
    EXPECT_EQ(replies.names(), (std::vector<std::string>{"a", "b", "c"}));
    for (const auto& r : replies.list) {
        EXPECT_EQ(r.code, 200);
        EXPECT_TRUE(r.hasDocument);
        EXPECT_TRUE(r.onMain);
        EXPECT_TRUE(r.inFrame);
    }
    EXPECT_EQ(replies.list[1].json, R"({"__state":200,"echo":"x.b"})");
    EXPECT_EQ(client()->uid, 100001);
    EXPECT_FALSE(log.contains("tok-0")) << "tokens never reach the log";
    EXPECT_TRUE(log.contains("x.b"));
}

TEST_F(WeakClientTest, AFailedSignInFailsEveryWaitingRequestInOrder) {
    // The first five bodies cannot be read as a reply. The last one can, but the waiting requests
    // still get 505 without a document and not the sign-in's 503.
    const std::vector<std::string> badReplies = {
        "", "not json", "[200]", R"({"__state":"200"})", R"({"__state":200.0})", R"({"__state":503})"};
    for (const auto& bad : badReplies) {
        SCOPED_TRACE(bad);
        // Drops the token and the table left by the previous round. With an old token the requests
        // would go straight out, without the sign-in that this test is about.
        client()->signOut(nullptr);
        client()->clearServerTable();
        FakeGameServer server([bad](const rapidjson::Document&, const std::string& action, int index) {
            return action == "auth.signIn" ? bad : FakeGameServer::defaultReply(action, index);
        });
        initWith({{server.url(), {"auth", "x"}}});
        Replies replies;
        client()->send("x.a", empty(), replies.callback("a"));
        client()->send("x.b", empty(), replies.callback("b"));
        client()->send("x.c", empty(), replies.callback("c"));
        ASSERT_TRUE(pumpUntilReplies(replies, 3));
        EXPECT_EQ(replies.names(), (std::vector<std::string>{"a", "b", "c"}));
        for (const auto& r : replies.list) {
            EXPECT_EQ(r.code, 505);
            EXPECT_FALSE(r.hasDocument);
        }
        // A failed sign-in is not tried again on its own, and the waiting requests do not go out
        // without a token.
        EXPECT_EQ(server.actions(), std::vector<std::string>{"auth.signIn"});
        EXPECT_TRUE(client()->getToken().empty());
        EXPECT_EQ(client()->queuedCount(), 0u);
    }
}

// Unlike 503, which waiting requests hear as 505, a sign-in state of 512 is passed on to them
// unchanged. None of them is sent.
TEST_F(WeakClientTest, ABannedSignInHandsTheFatalCodeToEveryWaitingRequest) {
    client()->signOut(nullptr);
    client()->clearServerTable();
    FakeGameServer server([](const rapidjson::Document&, const std::string& action, int index) {
        return action == "auth.signIn" ? std::string(R"({"__state":512})")
                                       : FakeGameServer::defaultReply(action, index);
    });
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    client()->send("x.a", empty(), replies.callback("a"));
    client()->send("x.b", empty(), replies.callback("b"));
    ASSERT_TRUE(pumpUntilReplies(replies, 2));
    for (const auto& r : replies.list) EXPECT_EQ(r.code, 512);
    EXPECT_EQ(server.actions(), std::vector<std::string>{"auth.signIn"});
}

TEST_F(WeakClientTest, RepliesAreReadFromTheBodyOnly) {
    struct Case {
        std::string body;
        int status;
        int code;
        bool document;
    };
    const std::vector<Case> cases = {
        {R"({"__state":200})", 200, 200, true},
        {R"({"__state":200,"x":[1]})", 500, 200, true},
        {R"({"__state":503,"why":"busy"})", 200, 503, true},
        {R"({"__state":512})", 404, 512, true},
        {"", 200, 505, false},
        {R"({"__state":"200"})", 200, 505, false},
        {R"({"__state":200.0})", 200, 505, false},
        {R"({"__state":4294967496})", 200, 505, false},
        {R"({"state":200})", 200, 505, false},
        {"[1,2]", 200, 505, false},
        {"{\"__state\":200", 200, 505, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        FakeGameServer server([&c](const rapidjson::Document&, const std::string& action, int index) {
            // Only the tested action gets the case's body. The sign-in keeps its ordinary reply so
            // that the request can go out at all.
            return action == "auth.signIn" ? FakeGameServer::defaultReply(action, index) : c.body;
        });
        server.setStatus(c.status);
        client()->signOut(nullptr);
        client()->clearServerTable();
        initWith({{server.url(), {"auth", "x"}}});
        Replies replies;
        client()->send("x.y", empty(), replies.callback("y"));
        ASSERT_TRUE(pumpUntilReplies(replies, 1));
        EXPECT_EQ(replies.list[0].code, c.code);
        EXPECT_EQ(replies.list[0].hasDocument, c.document);
        if (c.document) {
            // The bodies with a document are written in compact form, so the document turned back
            // into text can be compared with them directly.
            EXPECT_EQ(replies.list[0].json, c.body);
        }
    }
}

TEST_F(WeakClientTest, TokenRefusedSignsInAgainAndRepeatsBehindTheWaitingRequests) {
    FakeGameServer server(refuseFirst({{"x.p", 1}, {"x.q", 1}}));
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    client()->send("x.warm", empty(), replies.callback("warm"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    // Both requests below must go out on this known token. Without it they would wait in the queue
    // and not be refused side by side.
    ASSERT_EQ(client()->getToken(), "tok-0");

    client()->send("x.p", empty(), replies.callback("p"));
    client()->send("x.q", empty(), replies.callback("q"));
    ASSERT_TRUE(pumpUntilReplies(replies, 3));
    ASSERT_TRUE(netkit_test::drainHttp());

    // p and q were both refused with the old token: two sign-ins; the first one's reply is handled
    // as an ordinary reply that still takes the token and releases both, in queue order.
    EXPECT_EQ(server.actions(), (std::vector<std::string>{"auth.signIn", "x.warm", "x.p", "x.q", "auth.signIn",
                                                          "auth.signIn", "x.p", "x.q"}));
    auto seen = server.seen();
    EXPECT_EQ(seen[2].token, "tok-0");
    EXPECT_EQ(seen[3].token, "tok-0");
    // The server's requests 4 and 5 are the two sign-ins. The first reply brings tok-4 and
    // releases p and q. The second arrives after that and leaves tok-5 as the client's token,
    // although no request has used it yet.
    EXPECT_EQ(seen[6].token, "tok-4");
    EXPECT_EQ(seen[7].token, "tok-4");
    EXPECT_EQ(client()->getToken(), "tok-5");
    EXPECT_EQ(replies.names(), (std::vector<std::string>{"warm", "p", "q"}));
    EXPECT_EQ(replies.list[1].code, 200);
    EXPECT_EQ(replies.list[2].code, 200);
    EXPECT_FALSE(client()->isSigningIn());
}

TEST_F(WeakClientTest, ARequestRefusedWhileOthersWaitQueuesBehindThem) {
    // w1..w3 all go out on one token and are all refused: each joins the back of the queue, and
    // the first new token sends all three in their order.
    FakeGameServer server(refuseFirst({{"x.w1", 1}, {"x.w2", 1}, {"x.w3", 1}}));
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    client()->send("x.warm", empty(), replies.callback("warm"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    for (const char* name : {"w1", "w2", "w3"}) {
        client()->send(std::string("x.") + name, empty(), replies.callback(name));
    }
    ASSERT_TRUE(pumpUntilReplies(replies, 4));
    auto actions = server.actions();
    // Only the last three actions are compared. How many sign-ins come before them is left open,
    // since what matters here is the order of the repeats.
    std::vector<std::string> resent(actions.end() - 3, actions.end());
    EXPECT_EQ(resent, (std::vector<std::string>{"x.w1", "x.w2", "x.w3"}));
    EXPECT_EQ(replies.names(), (std::vector<std::string>{"warm", "w1", "w2", "w3"}));
}

TEST_F(WeakClientTest, ATokenRefusedForEverIsRepeatedTwiceThenHandedToTheCaller) {
    // A count of -1 makes the server refuse this action each time, while sign-ins still succeed.
    FakeGameServer server(refuseFirst({{"x.never", -1}}));
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    client()->send("x.never", empty(), replies.callback("never"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    ASSERT_TRUE(netkit_test::drainHttp());
    engine::test::runFrames(3);
    // Each refusal leads to a new sign-in and a repeat, but only twice. The third 511 goes to the
    // caller with its document, and the request leaves the queue, so the client cannot loop for
    // ever.
    EXPECT_EQ(server.actions(),
              (std::vector<std::string>{"auth.signIn", "x.never", "auth.signIn", "x.never", "auth.signIn", "x.never"}));
    ASSERT_EQ(replies.list.size(), 1u);
    EXPECT_EQ(replies.list[0].code, 511);
    EXPECT_TRUE(replies.list[0].hasDocument);
    EXPECT_EQ(client()->queuedCount(), 0u);
}

// Reset works in two ways. Replies on the way are dropped in both cases, but the token is emptied
// only if requests were waiting in the queue. The test goes through one case after the other on
// the same client.
TEST_F(WeakClientTest, ResetDropsRepliesOnTheWayAndClearsTheTokenOnlyWhenRequestsWaited) {
    FakeGameServer server(refuseFirst({{"x.refused", 1}}));
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    client()->send("x.warm", empty(), replies.callback("warm"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));

    // On the way: dropped, token kept.
    client()->send("x.onTheWay", empty(), replies.callback("onTheWay"));
    int before = client()->getGeneration();
    client()->reset();
    EXPECT_EQ(client()->getGeneration(), before + 1);
    // The server's answer is allowed to arrive and some frames to run, so that a reply which was
    // not dropped would show up in the list.
    ASSERT_TRUE(netkit_test::drainHttp());
    engine::test::runFrames(2);
    EXPECT_EQ(replies.list.size(), 1u);
    EXPECT_EQ(client()->getToken(), "tok-0");

    // Waiting behind a sign-in after a refusal: dropped, token emptied, the sign-in's reply ignored.
    client()->send("x.refused", empty(), replies.callback("refused"));
    // Waits for the moment between the refusal and the new sign-in's reply, when the request is
    // back in the queue. A reset before that would only repeat the first case.
    ASSERT_TRUE(engine::test::pumpUntil([] { return WeakClient::getInstance()->queuedCount() == 1; }, 10));
    ASSERT_TRUE(client()->isSigningIn());
    client()->reset();
    EXPECT_TRUE(client()->getToken().empty());
    EXPECT_FALSE(client()->isSigningIn());
    EXPECT_EQ(client()->queuedCount(), 0u);
    ASSERT_TRUE(netkit_test::drainHttp());
    engine::test::runFrames(2);
    EXPECT_EQ(replies.names(), std::vector<std::string>{"warm"});
    EXPECT_TRUE(client()->getToken().empty()) << "the stale sign-in reply set no token";
    EXPECT_EQ(client()->uid, 100001) << "reset keeps the uid";
}

TEST_F(WeakClientTest, SignInWhileOneIsInFlightSendsNothingAndAnswersWithIt) {
    FakeGameServer server;
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    client()->send("x.a", empty(), replies.callback("a"));
    // This action finds the sign-in started by x.a still in flight, so it adds its call-back to
    // that one and sends nothing.
    client()->send("auth.signIn", empty(), replies.callback("joined"));
    client()->signIn(nullptr);  // signIn itself always starts one; the action does not
    ASSERT_TRUE(pumpUntilReplies(replies, 2));
    ASSERT_TRUE(netkit_test::drainHttp());
    engine::test::runFrames(2);
    EXPECT_EQ(replies.names(), (std::vector<std::string>{"joined", "a"}))
        << "the caller hears the sign-in it joined, before the requests that waited for it";
    auto actions = server.actions();
    // One sign-in was started by x.a and one by the direct signIn call. The joined action would
    // have made it three.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "auth.signIn"), 2);
}

TEST_F(WeakClientTest, SignOutAnswersAtOnceAndTheNextRequestSignsInFirst) {
    FakeGameServer server;
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    client()->send("x.a", empty(), replies.callback("a"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    ASSERT_FALSE(client()->getToken().empty());

    client()->send("auth.signOut", empty(), replies.callback("out"));
    // No frame has run since the call, so the reply can only have come from inside send. Failures
    // handed out by the client wait for a later frame instead.
    ASSERT_EQ(replies.list.size(), 2u) << "sign-out answers inside the call";
    EXPECT_EQ(replies.list[1].code, 200);
    EXPECT_FALSE(replies.list[1].hasDocument);
    EXPECT_TRUE(client()->getToken().empty());
    // Sign-out clears the uid together with the token, whereas reset keeps the uid.
    EXPECT_EQ(client()->uid, 0);

    client()->send("x.b", empty(), replies.callback("b"));
    ASSERT_TRUE(pumpUntilReplies(replies, 3));
    // There is no auth.signOut here: signing out is settled in the client, without a request. The
    // next sign-in is the server's request number 2, hence tok-2 below.
    EXPECT_EQ(server.actions(), (std::vector<std::string>{"auth.signIn", "x.a", "auth.signIn", "x.b"}));
    EXPECT_EQ(server.seen()[3].token, "tok-2");
}

TEST_F(WeakClientTest, ACallersOwnSignInAlsoReleasesTheQueue) {
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        client()->signOut(nullptr);
        client()->clearServerTable();
        FakeGameServer server([succeeds](const rapidjson::Document&, const std::string& action, int index) {
            if (action == "auth.signIn" && !succeeds) return std::string(R"({"__state":503})");
            return FakeGameServer::defaultReply(action, index);
        });
        initWith({{server.url(), {"auth", "x"}}});
        Replies replies;
        // With no sign-in in flight, the action starts one itself, and x.waiting then queues
        // behind it and does not start a second.
        client()->send("auth.signIn", empty(), replies.callback("signIn"));
        client()->send("x.waiting", empty(), replies.callback("waiting"));
        EXPECT_EQ(client()->queuedCount(), 1u);
        ASSERT_TRUE(pumpUntilReplies(replies, 2));
        EXPECT_EQ(replies.names(), (std::vector<std::string>{"signIn", "waiting"}));
        EXPECT_EQ(replies.list[0].code, succeeds ? 200 : 503);
        // The two callers hear different codes for the same failure: the one who signed in gets
        // the server's own 503, while the one who only waited gets 505 without a document.
        EXPECT_EQ(replies.list[1].code, succeeds ? 200 : 505);
        EXPECT_EQ(replies.list[1].hasDocument, succeeds);
        if (succeeds) {
            EXPECT_EQ(server.seen()[1].token, "tok-0");
        }
    }
}

TEST_F(WeakClientTest, ModulesRouteToTheirServersAndTiesGoToTheFirstUrl) {
    FakeGameServer first, second;
    // The ports are not known beforehand, so the two URLs are sorted as text here. The client
    // settles a module listed twice by that order, and the test has to know which server comes
    // first.
    std::string low = std::min(first.url(), second.url());
    std::string high = std::max(first.url(), second.url());
    initWith({{high, {"friends", "mining"}}, {low, {"auth", "user", "mining"}}});
    EXPECT_EQ(client()->getServerUrl("friends.getFriendsSnapshot"), high);
    // Both servers list mining, and the lower URL wins even though the table names the higher one
    // first.
    EXPECT_EQ(client()->getServerUrl("mining.catchFriend"), low);
    EXPECT_EQ(client()->getServerUrl("user"), low);
    // The whole module name has to match: "users" is not served just because "user" is.
    EXPECT_EQ(client()->getServerUrl("users.x"), "");

    Replies replies;
    client()->send("user.getSave", empty(), replies.callback("user"));
    client()->send("friends.addFriend", empty(), replies.callback("friends"));
    client()->send("mining.catchFriend", empty(), replies.callback("mining"));
    client()->send("nobody.listens", empty(), replies.callback("nobody"));
    ASSERT_TRUE(pumpUntilReplies(replies, 4));
    // Maps the sorted URLs back to the server objects, whose records are needed below.
    auto& lowServer = first.url() == low ? first : second;
    auto& highServer = first.url() == low ? second : first;
    EXPECT_EQ(lowServer.actions(), (std::vector<std::string>{"auth.signIn", "user.getSave", "mining.catchFriend"}));
    EXPECT_EQ(highServer.actions(), std::vector<std::string>{"friends.addFriend"});
    // Looked up by name, because a request without a server fails without a round trip and its
    // place among the replies is not fixed.
    const auto* nobody = replies.find("nobody");
    ASSERT_NE(nobody, nullptr);
    EXPECT_EQ(nobody->code, 505);
    EXPECT_FALSE(nobody->hasDocument);
}

TEST_F(WeakClientTest, InitReplacesTheTableAndKeepsItWhenTheFileIsMissing) {
    initWith({{"http://b/", {"x"}}, {"http://a/", {"y"}}});
    // The new table moves module x to a server whose URL sorts after the old one's.
    initWith({{"http://c/", {"x"}}, {"http://b/", {"z"}}});
    // A missing file gives 0 and leaves the table of the second initWith in force, as the checks
    // below show.
    EXPECT_EQ(client()->init((dir_ / "missing.json").string()), 0);
    const auto& table = client()->servers();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at("http://b/"), std::vector<std::string>{"z"});
    EXPECT_EQ(table.count("http://a/"), 0u);
    EXPECT_EQ(client()->getServerUrl("x.q"), "http://c/");
    EXPECT_EQ(client()->getServerUrl("y.q"), "") << "a module the new table drops has no server";
    EXPECT_EQ(client()->getServerUrl("z.q"), "http://b/");
    // The connection limits in force after init, in seconds. A test that wants a shorter read
    // timeout has to set it after initWith.
    EXPECT_EQ(engine::HttpClient::instance().connectTimeout(), 5);
    EXPECT_EQ(engine::HttpClient::instance().readTimeout(), 60);
}

TEST_F(WeakClientTest, RequestsGoToTheServerOfTheCurrentTable) {
    FakeGameServer first;
    FakeGameServer second;
    // The old server is the one whose URL sorts first, which a table added to would keep choosing.
    auto& oldServer = first.url() < second.url() ? first : second;
    auto& newServer = first.url() < second.url() ? second : first;
    initWith({{oldServer.url(), {"auth", "x"}}});
    Replies before;
    client()->send("x.a", empty(), before.callback("a"));
    ASSERT_TRUE(pumpUntilReplies(before, 1));
    // Without a sign-out the client would keep the old server's token and send x.b straight away,
    // so the new server would see no sign-in.
    client()->signOut(nullptr);
    initWith({{newServer.url(), {"auth", "x"}}});
    Replies after;
    client()->send("x.b", empty(), after.callback("b"));
    ASSERT_TRUE(pumpUntilReplies(after, 1));
    EXPECT_EQ(after.list[0].code, 200);
    EXPECT_EQ(oldServer.actions(), (std::vector<std::string>{"auth.signIn", "x.a"}));
    EXPECT_EQ(newServer.actions(), (std::vector<std::string>{"auth.signIn", "x.b"}));
}

TEST_F(WeakClientTest, ClientVersionIsZeroUntilInitFindsTheUpdatersVersion) {
    FakeGameServer server;
    initWith({{server.url(), {"auth", "x"}}});
    // No version source has been set in this test yet, so init leaves the version at 0, the value
    // seen in the request bodies of the tests above.
    EXPECT_EQ(client()->getClientVersion(), 0);
    WeakClient::setVersionSource([] { return 37; });
    EXPECT_EQ(client()->getClientVersion(), 0) << "copied at init only";
    initWith({{server.url(), {}}});
    Replies replies;
    client()->send("x.v", empty(), replies.callback("v"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    for (const auto& s : server.seen()) {
        EXPECT_NE(s.json.find("\"__clientVersion\":37"), std::string::npos) << s.json;
    }
}

TEST_F(WeakClientTest, AServerThatNeverAnswersTimesOutInto505) {
    netkit_test::SilentServer silent;
    initWith({{silent.url(), {"auth", "x"}}});
    // This has to follow initWith, because init sets the read timeout back to 60 seconds.
    engine::HttpClient::instance().setReadTimeout(1);
    Replies replies;
    auto start = std::chrono::steady_clock::now();
    client()->send("x.a", empty(), replies.callback("a"));
    client()->send("x.b", empty(), replies.callback("b"));
    ASSERT_TRUE(pumpUntilReplies(replies, 2, 10));
    // Only the sign-in goes out, and its one timeout of about a second fails both requests
    // together. Five seconds leaves room for a slow machine while still ruling out the 60-second
    // default.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(replies.names(), (std::vector<std::string>{"a", "b"}));
    for (const auto& r : replies.list) {
        EXPECT_EQ(r.code, 505);
        EXPECT_FALSE(r.hasDocument);
    }
}

TEST_F(WeakClientTest, ACallBackMaySendAndResetAgain) {
    FakeGameServer server([](const rapidjson::Document&, const std::string& action, int index) {
        // An empty body is not a readable reply, so the sign-in fails and the client starts to
        // fail the queue, calling a first.
        return action == "auth.signIn" ? std::string("") : FakeGameServer::defaultReply(action, index);
    });
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    // The recorder is made beforehand and copied into the lambda, so that the call-back can record
    // its reply and then go on to act on the client.
    auto record = replies.callback("a");
    client()->send("x.a", empty(), [&, record](int code, rapidjson::Document* doc) {
        record(code, doc);
        client()->reset();  // the rest of the failed queue goes without call-backs
    });
    client()->send("x.b", empty(), replies.callback("b"));
    // Only one reply is waited for, since b must stay silent. The drain and the extra frames then
    // give a late call-back for b the chance to appear.
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    ASSERT_TRUE(netkit_test::drainHttp());
    engine::test::runFrames(2);
    EXPECT_EQ(replies.names(), std::vector<std::string>{"a"});
}

// While the client is failing its queue, a call-back sends a new request. That request must not be
// swept up in the failure still being handed out: b fails after a, and only then does the retry
// get its answer from a second sign-in.
TEST_F(WeakClientTest, ARequestSentFromAFailureCallBackWaitsForItsOwnSignIn) {
    auto failed = std::make_shared<std::atomic<bool>>(false);
    FakeGameServer server([failed](const rapidjson::Document&, const std::string& action, int index) {
        // exchange returns the old value, so the first sign-in sees false and gets 503. Later ones
        // see true and get the ordinary reply.
        if (action == "auth.signIn" && !failed->exchange(true)) return std::string("{\"__state\":503}");
        return FakeGameServer::defaultReply(action, index);
    });
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    auto record = replies.callback("a");
    client()->send("x.a", empty(), [&, record](int code, rapidjson::Document* doc) {
        record(code, doc);
        client()->send("x.retry", empty(), replies.callback("retry"));
    });
    client()->send("x.b", empty(), replies.callback("b"));
    ASSERT_TRUE(pumpUntilReplies(replies, 3));
    EXPECT_EQ(replies.names(), (std::vector<std::string>{"a", "b", "retry"}));
    EXPECT_EQ(replies.list[0].code, 505);
    EXPECT_EQ(replies.list[1].code, 505);
    EXPECT_EQ(replies.list[2].code, 200);
    // x.a and x.b are missing because they failed while waiting. Only the retry got as far as the
    // server.
    EXPECT_EQ(server.actions(), (std::vector<std::string>{"auth.signIn", "auth.signIn", "x.retry"}));
}

TEST_F(WeakClientTest, MembersThatAreNotAnObjectFailLaterUnlessResetFirst) {
    FakeGameServer server;
    initWith({{server.url(), {"auth", "x"}}});
    Replies replies;
    rapidjson::Document array(rapidjson::kArrayType);
    client()->send("x.array", array, replies.callback("array"));
    client()->send("x.dropped", array, replies.callback("dropped"));
    EXPECT_TRUE(replies.list.empty()) << "never inside send";
    // One frame is enough to hand out both failures. They are put off until then so that a
    // caller's call-back does not run before its own send has returned.
    engine::test::runFrames(1);
    ASSERT_EQ(replies.list.size(), 2u);
    EXPECT_EQ(replies.list[0].code, 505);
    EXPECT_FALSE(replies.list[0].hasDocument);

    client()->send("x.later", array, replies.callback("later"));
    // Reset comes before the frame that would hand out the failure, so the call-back is dropped
    // just like a reply on the way.
    client()->reset();
    engine::test::runFrames(2);
    EXPECT_EQ(replies.list.size(), 2u);
    // Not even a sign-in was sent: the members are refused before the client looks for a token.
    EXPECT_TRUE(server.actions().empty());
}

}  // namespace

namespace {

TEST_F(WeakClientTest, WithNoServerNothingIsSentAndTheGamePlaysOfflineQuietly) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::string>>> table;
    };
    const Case cases[] = {
        {"no table", {}},
        {"a table without servers", {{"http://127.0.0.1:1/", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client()->clearServerTable();
        if (!c.table.empty()) initWith(c.table);
        // Starts after the table is loaded, so the log checks below cover only what the sends
        // themselves write.
        engine::test::LogCapture log;
        Replies replies;
        client()->send("auth.signIn", empty(), replies.callback("sign-in"));
        client()->send("friends.getFriendsSnapshot", empty(), replies.callback("friends"));
        client()->signIn(replies.callback("own sign-in"));
        client()->send("user.uploadSave", empty(), replies.callback("upload"));
        EXPECT_TRUE(client()->isOffline());
        EXPECT_TRUE(replies.list.empty()) << "never from inside send";
        engine::test::runFrames(1);
        // The direct signIn call takes its turn with the sent requests: the four failures come in
        // the order of the calls, all within one frame.
        ASSERT_EQ(replies.names(), (std::vector<std::string>{"sign-in", "friends", "own sign-in", "upload"}));
        for (const auto& r : replies.list) {
            EXPECT_EQ(r.code, ServerEnvelope::kUnreadable) << r.name;
            EXPECT_FALSE(r.hasDocument) << r.name;
        }
        EXPECT_EQ(client()->queuedCount(), 0u);
        EXPECT_FALSE(client()->isSigningIn());
        EXPECT_EQ(engine::HttpClient::instance().inFlight(), 0u);
        // Four requests fail but the line is logged once, and nothing is logged as a warning or an
        // error, since playing without a server is a normal state.
        EXPECT_EQ(log.count("plays offline"), 1u);
        EXPECT_EQ(log.countLevel(engine::LogLevel::Error) + log.countLevel(engine::LogLevel::Warn), 0u);
    }
}

TEST_F(WeakClientTest, ThePlaceholderDeviceRefusedByTheServerPlaysOfflineUntilTheNextInit) {
    FakeGameServer server([](const rapidjson::Document&, const std::string& action, int index) {
        // This test sets no other_id, so the sign-in goes out with the placeholder device. State
        // 616 in answer to it puts the client offline, whereas after a 503 the next request simply
        // signs in again.
        if (action == "auth.signIn") return std::string(R"({"__state":616})");
        return FakeGameServer::defaultReply(action, index);
    });
    initWith({{server.url(), {"auth", "x"}}});
    engine::test::LogCapture log;
    Replies replies;
    client()->send("x.first", empty(), replies.callback("first"));
    client()->send("x.second", empty(), replies.callback("second"));
    ASSERT_TRUE(pumpUntilReplies(replies, 2));
    EXPECT_TRUE(client()->isOffline());
    // Now that the client is offline, these two are answered without any traffic, and that
    // includes the explicit sign-in.
    client()->send("x.third", empty(), replies.callback("third"));
    client()->send("auth.signIn", empty(), replies.callback("sign-in"));
    ASSERT_TRUE(pumpUntilReplies(replies, 4));
    EXPECT_EQ(replies.names(), (std::vector<std::string>{"first", "second", "third", "sign-in"}));
    for (const auto& r : replies.list) EXPECT_EQ(r.code, ServerEnvelope::kUnreadable) << r.name;
    EXPECT_EQ(server.actions(), std::vector<std::string>{"auth.signIn"}) << "one sign-in, nothing after it";
    EXPECT_EQ(log.count("plays offline"), 1u);

    // A new start-up series asks again.
    initWith({{server.url(), {"auth", "x"}}});
    // Loading the table again lifts the offline state, even though the table is the same as
    // before.
    EXPECT_FALSE(client()->isOffline());
    client()->send("x.again", empty(), replies.callback("again"));
    ASSERT_TRUE(pumpUntilReplies(replies, 5));
    // The second action is the new sign-in. It is refused with 616 like the first, so x.again
    // itself is not sent.
    EXPECT_EQ(server.actions().size(), 2u);
}

}  // namespace
