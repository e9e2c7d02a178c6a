/*
 * Plays scripted server replies to a real social controller and checks which callbacks run, what
 * the models hold afterwards and that the waiting box is given back. SetUp starts a local fake
 * server and writes a service table that routes four modules to it, so requests travel through the
 * real client. A test puts a reply text under an action name, makes the request, then calls
 * settle() before checking, because callbacks run while frames are pumped. Actions without an
 * entry get the fake server's default reply.
 */
#include "SocialFixture.h"

#include <gmock/gmock.h>

#include <map>

#include "engine/HttpClient.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/TimerManager.h"
#include "framework/WaitingBox.h"
#include "netkit/WeakClient.h"
#include "player/UserInfo.h"
#include "social/SocialController.h"
#include "tests/netkit/FakeGameServer.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Replies the project's server never gives, from a scripted one: the game must take each of them
// as the reply's shape says.
class SocialRepliesTest : public SocialFixture {
protected:
    void SetUp() override {
        SocialFixture::SetUp();
        auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        ASSERT_TRUE(Models::init(*save));
        Models::user->setUId(777);
        controllers.create(Controllers::box);
        fakes.set(Controllers::social, &social);
        // The handler looks the action up when a request arrives, so a test can change an entry in
        // replies between two requests and the next one sees the new text.
        server = std::make_unique<netkit_test::FakeGameServer>(
            [this](const rapidjson::Document&, const std::string& action, int index) {
            auto it = replies.find(action);
            return it != replies.end() ? it->second : netkit_test::FakeGameServer::defaultReply(action, index);
        });
        rapidjson::Document table(rapidjson::kObjectType);
        auto& a = table.GetAllocator();
        rapidjson::Value modules(rapidjson::kArrayType);
        // StringRef stores only the pointer. That is enough for string literals, while the
        // server's url below is copied through the allocator.
        for (const char* m : {"auth", "user", "friends", "mining"}) modules.PushBack(rapidjson::StringRef(m), a);
        rapidjson::Value release(rapidjson::kObjectType);
        release.AddMember(rapidjson::Value(server->url().c_str(), a), modules, a);
        table.AddMember("release", release, a);
        const std::string path = writable("config_service.json");
        JsonLoader::store(table, path);
        // The session and the table left by an earlier test go first; init then reads the file
        // just written, so it must already be stored.
        client()->signOut(nullptr);
        client()->clearServerTable();
        client()->init(path);
    }
    void TearDown() override {
        // Requests are dropped and two frames run while the server and the controller still exist.
        // Only then does the server go and the shared state get cleared, with the base fixture
        // last, mirroring SetUp.
        SocialController::resetServerClient();
        engine::test::runFrames(2);
        server.reset();
        client()->clearServerTable();
        socialtest::closePit();
        fakes.clear();
        controllers.clear();
        TimerManager::getInstance()->clear();
        GameView::destroyInstance();
        WaitingBox::destroyInstance();
        SocialFixture::TearDown();
    }
    static WeakClient* client() { return WeakClient::getInstance(); }
    // Every reply has been handled.
    static void settle() {
        ASSERT_TRUE(engine::test::pumpUntil([] { return engine::HttpClient::instance().inFlight() == 0; }, 10));
    }

    SocialController social;
    std::map<std::string, std::string> replies;
    // Declared after replies and so destroyed before it, since the server's handler reads that
    // map.
    std::unique_ptr<netkit_test::FakeGameServer> server;
};

TEST_F(SocialRepliesTest, OnlyTheJsonValueTrueOpensTheFindGame) {
    struct Case {
        std::string reply;
        // An empty list means the callback never ran, which differs from {false}, where it ran
        // once and said no. The number 1 and the string "true" both count as no; a missing field
        // or state 609 gives no call.
        std::vector<bool> told;
    } cases[] = {
        {R"({"__state":200,"taskUsable":true})", {true}},
        {R"({"__state":200,"taskUsable":false})", {false}},
        {R"({"__state":200,"taskUsable":"true"})", {false}},
        {R"({"__state":200,"taskUsable":1})", {false}},
        {R"({"__state":200})", {}},
        {R"({"__state":609,"taskUsable":true})", {}},
    };
    Models::isFriend = FriendState_Friend;
    for (const auto& c : cases) {
        replies["friends.getFriendTaskUsable"] = c.reply;
        std::vector<bool> told;
        social.getFriendTaskUsable([&](bool usable) { told.push_back(usable); });
        settle();
        EXPECT_EQ(told, c.told) << c.reply;
    }
    EXPECT_TRUE(GameView::getInstance()->getBoxList().empty()) << "this request shows nothing";

    // A stranger's tower never asks.
    Models::isFriend = FriendState_None;
    // The number of actions the server has received so far; a request sent by the next call would
    // raise it.
    const auto asked = server->actions().size();
    social.getFriendTaskUsable([](bool) { FAIL(); });
    settle();
    EXPECT_EQ(server->actions().size(), asked);
}

TEST_F(SocialRepliesTest, MiningRepliesAreHandedOverAsTheySayAndABadCatchCallsNothing) {
    socialtest::openPit();
    ASSERT_NE(Models::mining, nullptr);
    // A list held from before, which a reply without one replaces.
    replies["mining.getFriendsMining"] =
        "{\"__state\":200,\"friendsSnapshot\":[" + socialtest::snapshotText(8, 1) + "]}";
    Models::user->setMiningGuidFished(true);
    social.getFriendsMiningSnapshot({});
    settle();
    ASSERT_THAT(socialtest::friendMiners(), ElementsAre(8));
    replies["mining.getFriendsMining"] = R"({"__state":200})";
    int listed = 0;
    social.getFriendsMiningSnapshot([&] { ++listed; });
    settle();
    EXPECT_EQ(listed, 1);
    EXPECT_THAT(socialtest::friendMiners(), IsEmpty());

    int caught = 0;
    // No catchFriend reply is scripted yet, so this one takes the default reply, and the next a
    // reply without an avatar. Neither may reach the callback.
    social.catchMiner(5, 60, [&](UserSnapshotInfo*) { ++caught; });
    settle();
    replies["mining.catchFriend"] = R"({"__state":200,"expire":99})";  // no avatar
    social.catchMiner(5, 60, [&](UserSnapshotInfo*) { ++caught; });
    settle();
    EXPECT_EQ(caught, 0);
    // substr(1) drops the snapshot's opening brace, so its fields continue the reply object begun
    // here and its closing brace ends that object.
    replies["mining.catchFriend"] = "{\"__state\":200,\"expire\":99," + socialtest::snapshotText(5, 1).substr(1);
    social.catchMiner(5, 60, [&](UserSnapshotInfo* miner) { caught = miner->uid; });
    settle();
    EXPECT_EQ(caught, 5);
    // Replies that called nothing back must still release the waiting box.
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0);
}

TEST_F(SocialRepliesTest, AResetGivesBackWhatTheDroppedRequestsHeld) {
    // The upload is on the way when a visit drops it: the button works again, the waiting box goes.
    social.clickUploadSave();
    rapidjson::Document request(rapidjson::kObjectType);
    social.requestServer("friends.getFriendsSnapshot", request, {}, true);
    social.requestServer("user.getRandomUserSnapshots", request, {}, true);
    EXPECT_TRUE(SocialController::isUploading());
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 2) << "the box stays until both replies";
    // No frame runs between this call and the two checks after it, so the flag and the count, 2
    // before, must be put right by the reset itself and not by a late reply.
    SocialController::resetServerClient();
    EXPECT_FALSE(SocialController::isUploading());
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0);
    // Gives any reply still on its way the chance to arrive; otherwise the empty box list would
    // prove nothing.
    settle();
    EXPECT_TRUE(GameView::getInstance()->getBoxList().empty()) << "no reply of theirs is handled";
}

}  // namespace
