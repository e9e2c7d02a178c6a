/*
 * Drives the game client over HTTP against the game's own server code, with a database file in the
 * fixture's directory. initWith gives the client a table of server URLs and the modules each one
 * serves, send hands it requests, and pumpUntilReplies waits until Replies holds the given number
 * of call-backs. That number is the total since the test began, so a later wait asks for a larger
 * one. The server's record of actions and codes shows the sign-ins and repeats that the caller
 * does not hear about. The last test starts the built server program instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeGameServer.h"
#include "NetkitFixture.h"
#include "RealServer.h"
#include "server/GameService.h"

using netkit_test::RealServer;
using netkit_test::Replies;

namespace {

class RealServerTest : public netkit_test::NetkitTest {
protected:
    void SetUp() override {
        NetkitTest::SetUp();
        // The server signs in no device without an id of its own.
        PlatFormInfo::getInstance()->setInfo("other_id", "device-real");
    }
    // The same name gives the same path, which is how two servers, or a server and serverAdmin,
    // come to work on one database.
    std::string db(const std::string& name = "game.db") const { return (dir_ / name).string(); }
};

TEST_F(RealServerTest, FirstRequestSignsInAndWaitingRequestsFollowOnItsToken) {
    RealServer server(db());
    ASSERT_TRUE(server.listening());
    initWith({{server.url(), {"auth", "user", "friends", "compensate", "mining"}}});
    // Replaces the id from SetUp. It has to be set before the first send, because that send starts
    // the sign-in that carries the device id.
    PlatFormInfo::getInstance()->setInfo("other_id", "device-a");
    Replies replies;
    client()->send("friends.getFriendsSnapshot", empty(), replies.callback("friends"));
    client()->send("compensate.getCompensate", empty(), replies.callback("compensate"));
    client()->send("mining.getFriendsMining", empty(), replies.callback("mining"));
    ASSERT_TRUE(pumpUntilReplies(replies, 3));

    EXPECT_EQ(replies.names(), (std::vector<std::string>{"friends", "compensate", "mining"}));
    for (const auto& r : replies.list) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.code, 200);
        EXPECT_TRUE(r.onMain);
        EXPECT_TRUE(r.inFrame);
    }
    EXPECT_NE(replies.list[0].json.find("\"snapshots\":[]"), std::string::npos) << replies.list[0].json;
    EXPECT_GE(client()->uid, wareloft::server::kFirstUid);
    EXPECT_EQ(server.count("auth.signIn", 200), 1);

    // The same device signs in to the same account.
    int32_t uid = client()->uid;
    // Sign-out has no call-back here, so the reply to "again" is the fourth one and not the fifth.
    // It also sets the uid to 0, so the equality below holds only if the second sign-in brought
    // the same account back.
    client()->send("auth.signOut", empty(), nullptr);
    client()->send("friends.getFriendsSnapshot", empty(), replies.callback("again"));
    ASSERT_TRUE(pumpUntilReplies(replies, 4));
    EXPECT_EQ(replies.list[3].code, 200);
    EXPECT_EQ(client()->uid, uid);
}

TEST_F(RealServerTest, ExpiredTokensAreRenewedAndTheRequestRepeated) {
    RealServer server(db());
    initWith({{server.url(), {"auth", "friends"}}});
    Replies replies;
    client()->send("friends.getFriendsSnapshot", empty(), replies.callback("first"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    std::string oldToken = client()->getToken();
    ASSERT_FALSE(oldToken.empty());

    // Expires the tokens in the database while the client still holds its old one. The next
    // request is answered 511, the client signs in again and repeats it: one 511, two 200 replies
    // counting the first request, and two sign-ins.
    ASSERT_EQ(netkit_test::serverAdmin(db(), {"expire-tokens"}), 0);
    client()->send("friends.getFriendsSnapshot", empty(), replies.callback("second"));
    ASSERT_TRUE(pumpUntilReplies(replies, 2));
    EXPECT_EQ(replies.list[1].code, 200) << "the caller sees only the repeated request's reply";
    EXPECT_EQ(server.count("friends.getFriendsSnapshot", 511), 1);
    EXPECT_EQ(server.count("friends.getFriendsSnapshot", 200), 2);
    EXPECT_EQ(server.count("auth.signIn", 200), 2);
    EXPECT_NE(client()->getToken(), oldToken);
}

TEST_F(RealServerTest, AServerThatRefusesEveryTokenEndsIn511AfterTwoRepeats) {
    RealServer server(db(), 0);  // every token has expired by the time it is used
    initWith({{server.url(), {"auth", "friends"}}});
    Replies replies;
    client()->send("friends.getFriendsSnapshot", empty(), replies.callback("refused"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    // The caller already has its reply. Letting the remaining traffic and a few more frames pass
    // would bring out a second call-back or a further repeat before the counts are checked.
    ASSERT_TRUE(netkit_test::drainHttp());
    engine::test::runFrames(3);
    ASSERT_EQ(replies.list.size(), 1u);
    EXPECT_EQ(replies.list[0].code, 511);
    // One first attempt and two repeats make three refusals, and each attempt had a sign-in of its
    // own before it.
    EXPECT_EQ(server.count("friends.getFriendsSnapshot", 511), 3);
    EXPECT_EQ(server.count("auth.signIn", 200), 3);
}

TEST_F(RealServerTest, ModulesGoToTheirOwnServerInstance) {
    // Two instances on one database, so the token of one is good at the other.
    RealServer accounts(db()), social(db());
    initWith({{accounts.url(), {"auth", "user"}}, {social.url(), {"friends"}}});
    Replies replies;
    client()->send("friends.getFriendsSnapshot", empty(), replies.callback("friends"));
    client()->send("user.getRandomUserSnapshots", empty(), replies.callback("user"));
    ASSERT_TRUE(pumpUntilReplies(replies, 2));
    EXPECT_EQ(replies.list[0].code, 200);
    EXPECT_EQ(replies.list[1].code, 200);
    // The friends request is sent first and starts the sign-in, yet the sign-in goes to the
    // instance that lists auth. The other instance sees only the friends request, already with a
    // token.
    EXPECT_EQ(accounts.served(),
              (std::vector<std::pair<std::string, int>>{{"auth.signIn", 200}, {"user.getRandomUserSnapshots", 200}}));
    EXPECT_EQ(social.served(), (std::vector<std::pair<std::string, int>>{{"friends.getFriendsSnapshot", 200}}));
}

TEST_F(RealServerTest, ResetDropsTheRepliesOfRequestsOnTheWay) {
    RealServer server(db());
    initWith({{server.url(), {"auth", "friends", "user"}}});
    Replies replies;
    client()->send("friends.getFriendsSnapshot", empty(), replies.callback("warm"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    client()->send("friends.getFriendsSnapshot", empty(), replies.callback("dropped"));
    // "warm" has left a token, so "dropped" went out at once and is not in the queue. Reset
    // therefore loses only its reply and keeps the token, and "after" needs no new sign-in.
    client()->reset();
    client()->send("user.getRandomUserSnapshots", empty(), replies.callback("after"));
    ASSERT_TRUE(pumpUntilReplies(replies, 2));
    ASSERT_TRUE(netkit_test::drainHttp());
    engine::test::runFrames(2);
    EXPECT_EQ(replies.names(), (std::vector<std::string>{"warm", "after"}));
    EXPECT_EQ(server.count("friends.getFriendsSnapshot", 200), 2) << "the dropped request did reach the server";
}

TEST_F(RealServerTest, ServerCodesOtherThan511ReachTheCallerWithTheirDocument) {
    RealServer server(db());
    initWith({{server.url(), {"auth", "friends"}}});
    Replies replies;
    rapidjson::Document members(rapidjson::kObjectType);
    members.AddMember("friendId", 1, members.GetAllocator());  // nobody has uid 1
    client()->send("friends.addFriend", members, replies.callback("add"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    // The exact refusal code is left open. 505 is excluded because the client uses it for a reply
    // it cannot read, and 511 because it stands for a refused token.
    EXPECT_NE(replies.list[0].code, 200);
    EXPECT_NE(replies.list[0].code, 505);
    EXPECT_NE(replies.list[0].code, 511);
    EXPECT_TRUE(replies.list[0].hasDocument);
}

TEST_F(RealServerTest, TheBuiltServerProgramOnLoopback) {
    std::string exe = std::string(WARELOFT_BINARY_DIR) + "/server/wareloft-server";
    // The program is a separate build target, so its absence skips the test and does not fail it.
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "wareloft-server is not built";
    netkit_test::ServerProcess process(exe, db(), (dir_ / "port").string());
    ASSERT_GT(process.port(), 0);
    initWith({{process.url(), {"auth", "friends"}}});
    Replies replies;
    client()->send("friends.getFriendsSnapshot", empty(), replies.callback("friends"));
    ASSERT_TRUE(pumpUntilReplies(replies, 1));
    EXPECT_EQ(replies.list[0].code, 200);
    EXPECT_GE(client()->uid, wareloft::server::kFirstUid);
}

}  // namespace
