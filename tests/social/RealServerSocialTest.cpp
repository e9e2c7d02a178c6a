/*
 * Runs the social controller against a game server in the same process, so a test can check both
 * what the player sees and what the server was asked. The fixture points the request client at
 * that server, signs in device A and keeps its uid. Tests press the controller's click methods,
 * pump frames until replies are handled, then read notices, boxes, models and the served actions.
 * One client and one set of models serve every player: become changes who is speaking, and a test
 * that acted as another device must switch back to A and refresh before it relies on A's lists.
 */
#include "SocialFixture.h"

#include <gmock/gmock.h>

#include "config/AchievementCfg.h"
#include "config/CommerceCfg.h"
#include "config/SystemCfg.h"
#include "engine/Director.h"
#include "engine/HttpClient.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scheduler.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/ConfirmBoxView.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/SceneController.h"
#include "framework/SceneViewBase.h"
#include "framework/TimerManager.h"
#include "framework/UIViewBase.h"
#include "framework/WaitingBox.h"
#include "kit/FileKey.h"
#include "mining/MinerInfo.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/PlatFormInfo.h"
#include "netkit/WeakClient.h"
#include "player/BagInfo.h"
#include "player/ProfileInfo.h"
#include "player/SaveController.h"
#include "player/UserInfo.h"
#include "progress/AchievementController.h"
#include "social/SocialController.h"
#include "social/VisitCache.h"
#include "social/views/LoginSceneView.h"
#include "tests/netkit/RealServer.h"
#include "tower/BuildingInfo.h"
#include "tower/FloorInfoBase.h"
#include "tower/views/FriendFloorTaps.h"

namespace {

using socialtest::snapshotText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stand-ins for the social boxes and scenes, which other subsystems bring.
class SocialTestBox : public BoxViewBase {
public:
    static SocialTestBox* create() { return engine::create<SocialTestBox>(); }
    std::optional<BoxArgs> args;
};

// Has no loading of its own to report, so tests call onLoadComplete by hand where the game would
// go on after loading.
class SocialTestScene : public SceneViewBase {
public:
    static SocialTestScene* create() { return engine::create<SocialTestScene>(); }
};

// Must run before anything opens one of these boxes or scenes. SetUp calls it ahead of creating
// the controllers.
void registerStandIns() {
    for (int type : {1022, 1023, 1024, 1025, 1034})
        BoxRegistry::add(
            type, [] { return SocialTestBox::create(); },
            [](BoxViewBase* box, const BoxArgs& args) {
            // As a real box does once it has taken its arguments.
            box->BoxViewBase::showBox();
            // The cast holds because the creator registered beside it for the same type makes
            // nothing but SocialTestBox.
            static_cast<SocialTestBox*>(box)->args = args;
            });
    GameView::registerScene(GameView::SCENE_FRIEND_BUILDING, [] { return SocialTestScene::create(); });
    // Both tower scenes use the same class, so a test tells them apart by getCurSceneType and not
    // by the object.
    GameView::registerScene(GameView::SCENE_USER_BUILDING, [] { return SocialTestScene::create(); });
    // The login scene is the game's own: the scene registry keeps the first of each type, and the
    // login tests look at its buttons.
    GameView::registerScene(GameView::SCENE_LOGIN,
                            [] { return static_cast<SceneViewBase*>(LoginSceneView::create()); });
}

// The game's own player ("A") against the project's game server in this process; other players
// act through the same request client under their own device ids.
class RealServerSocialTest : public SocialFixture {
protected:
    // The order matters: files and search paths first, then the server, then the client's table
    // with the server's address, then the controllers, and only then the sign-in. A failed ASSERT
    // ends SetUp early and the test body is skipped, but TearDown still runs, so it has to cope
    // with a fixture that is half built.
    void SetUp() override {
        SocialFixture::SetUp();
        // The value is static and outlives a test, so one that set it to 0 would otherwise stop
        // game time for those after it.
        frameTime = engine::test::kFrame;
        registerStandIns();
        const std::string w = (dir / "writable").string() + "/";
        const std::string data = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        engine::Files::instance().setSearchPaths({w, data + "ui/", data});
        std::filesystem::create_directories(w + "configures");
        auto newGame = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        // The new game's config is written enciphered with the game's file key. The stream is a
        // temporary, so the file is flushed and closed at the end of this statement, before
        // anything reads it.
        std::ofstream(w + "configures/config_default.json", std::ios::binary)
            << JsonLoader::encipher(JsonLoader::jsonToStr(*newGame), kit::fileKey());

        server = std::make_unique<netkit_test::RealServer>(db());
        ASSERT_TRUE(server->listening());
        rapidjson::Document table(rapidjson::kObjectType);
        auto& a = table.GetAllocator();
        rapidjson::Value modules(rapidjson::kArrayType);
        // Every module whose actions the tests send is listed here. StringRef stores only the
        // pointer, which is fine for literals; the address below comes from a temporary and is
        // therefore copied with the allocator.
        for (const char* m : {"auth", "user", "friends", "compensate", "gift", "mining"})
            modules.PushBack(rapidjson::StringRef(m), a);
        rapidjson::Value release(rapidjson::kObjectType);
        release.AddMember(rapidjson::Value(server->url().c_str(), a), modules, a);
        table.AddMember("release", release, a);
        // The table has the form {"release": {"<server url>": ["auth", "user", ...]}} and reaches
        // the client through a file, the way init takes it.
        JsonLoader::store(table, w + "config_service.json");
        client()->clearServerTable();
        ASSERT_EQ(client()->init(w + "config_service.json"), 0);
        QD::MarketChannelConfMgr::getInstance()->clear();
        PlatFormInfo::getInstance()->clear();

        TimerManager::getInstance()->init();
        controllers.create(Controllers::box);
        controllers.create(Controllers::scene);
        controllers.create(Controllers::save);
        social = controllers.create(Controllers::social);
        controllers.create(Controllers::achievement);
        socialtest::keepAchievements();
        registerSocial();

        // The device id has to be set before the save controller starts, since the sign-in that
        // follows uses it.
        become("A");
        int ready = -1;
        Controllers::save->init([&](int r) { ready = r; });
        // The save controller answers within init, so this is checked without pumping. The uid
        // comes from the server and needs the pump on the next line.
        ASSERT_EQ(ready, 0);
        ASSERT_TRUE(pump([] { return Models::user && Models::user->getUId() != 0; }));
        ASSERT_NE(Models::achievements, nullptr);
        Models::achievements->unlockAchievements();
        // Read only after the pump has seen a uid other than 0; the tests that ban, compensate or
        // compare A rely on it.
        uidA = Models::user->getUId();
        Models::user->setProfile("Ann", Configures::system->userInitResidentIds.begin()->second.front());
    }

    // Lets go of the server client first and runs two frames before the server is destroyed. Views
    // are removed while the controllers still exist, and the base fixture is torn down last, as it
    // was set up first.
    void TearDown() override {
        SocialController::resetServerClient();
        engine::test::runFrames(2);
        server.reset();
        GameView::getInstance()->removeAllBox();
        GameView::getInstance()->removeCurScene();
        GameView::getInstance()->removeCurUIView();
        controllers.clear();
        socialtest::dropAchievements();
        socialtest::closePit();
        client()->signOut(nullptr);
        client()->clearServerTable();
        TimerManager::getInstance()->clear();
        TimerManager::getInstance()->removeTimer();
        GameView::destroyInstance();
        WaitingBox::destroyInstance();
        SocialFixture::TearDown();
    }

    static WeakClient* client() { return WeakClient::getInstance(); }
    std::string db() const { return (dir / "game.db").string(); }
    // Gives false when the condition has not come true within the limit, so callers wrap it in
    // ASSERT_TRUE. It reads frameTime at each call, so a change made in the middle of a test holds
    // from the next pump on.
    static bool pump(const std::function<bool()>& done) { return engine::test::pumpUntil(done, 10, frameTime); }
    // Game time of each frame pumped or run. A test that compares whole saves across server round
    // trips stops it, so that the tower's timers cannot move by however long the server takes.
    static inline float frameTime = engine::test::kFrame;

    // The request client speaks for that device from the next request on.
    void become(const std::string& device) {
        // Signing out makes the next request sign in again, now under the new id. Without it the
        // old session would go on speaking for the previous device.
        client()->signOut(nullptr);
        PlatFormInfo::getInstance()->setInfo("other_id", device);
    }

    // Sends one action as the current device and waits for its reply.
    int send(const std::string& action, const rapidjson::Document& request, std::string* replyText = nullptr) {
        // -1 stands for no reply yet. If the pump gives up it is also what is returned, so a
        // caller that expects 200 fails instead of hanging.
        int code = -1;
        client()->send(action, request, [&](int c, rapidjson::Document* reply) {
            code = c;
            if (replyText && reply) *replyText = JsonLoader::jsonToStr(*reply);
        });
        pump([&] { return code != -1; });
        return code;
    }

    // Another player with an uploaded tower (the new game with that much gold) and its uid.
    int otherPlayer(const std::string& device, long gold,
                    const std::string& profile = R"({"cfgId":10001,"name":"Bee","decorations":{"0":101}})") {
        // Signs in as the device, uploads a new-game save with the gold put in, and ends as A
        // again. The gold serves as a mark: a test that uploads 4242 can tell by that amount that
        // the visited tower is the one on screen.
        become(device);
        auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        (*save)["user"]["resources"]["2001"] = static_cast<int64_t>(gold);
        rapidjson::Document request(rapidjson::kObjectType);
        auto& a = request.GetAllocator();
        auto snapshot = gamedata::parse(R"({"score":4,"residentCount":1,"profile":)" + profile + "}");
        request.AddMember("snapshot", rapidjson::Value(*snapshot, a), a);
        const std::string text = JsonLoader::jsonToStr(*save);
        request.AddMember("saveStr", rapidjson::Value(text.c_str(), a), a);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns int.
        EXPECT_EQ(send("user.uploadSave", request), 200);
        // Has to be read before become("A") signs this device out; until then it is the uid the
        // server gave the device at its sign-in.
        const int uid = client()->uid;
        become("A");
        return uid;
    }

    void uploadOwn() {
        // Three states in one int: -1 while waiting, 0 when the upload failed, 1 when it
        // succeeded. A bool could not tell a failure from no answer.
        int result = -1;
        social->uploadSave(Models::getSaveStr(), true, false, [&](bool ok) { result = ok; });
        ASSERT_TRUE(pump([&] { return result != -1; }));
        ASSERT_EQ(result, 1);
    }

    // Goes the way the player does: opens the search box, then hands the typed uid to the box's
    // first callback. It waits for the reply but does not ask whether the server agreed, so tests
    // of refused requests use it too. A failed ASSERT leaves only this helper, and the test goes
    // on.
    void addFriend(int uid) {
        social->clickAddFriend();
        auto* box = topOf(GameView::BOX_FRIEND_SEARCH);
        ASSERT_NE(box, nullptr);
        auto& callbacks = std::get<box_args::Callbacks>(*box->args);
        std::string typed = std::to_string(uid);
        callbacks.first(&typed);
        ASSERT_TRUE(repliedAll());
    }
    // The own tower's scene comes on the next frame and reports when it has loaded.
    static void homeLoaded() {
        // Passes frameTime on, so a test that has stopped game time does not have its tower moved
        // by these two frames.
        engine::test::runFrames(2, frameTime);
        ASSERT_EQ(GameView::getInstance()->getCurSceneType(), GameView::SCENE_USER_BUILDING);
        GameView::getInstance()->getCurScene()->onLoadComplete();
    }
    // Every reply has been handled.
    static bool settled() {
        // Counts quiet requests too, which repliedAll cannot see because they never raise the
        // waiting box.
        return pump([] { return engine::HttpClient::instance().inFlight() == 0; });
    }
    // Every request made with the waiting box has had its reply.
    static bool repliedAll() {
        return pump([] { return WaitingBox::getInstance()->getCount() == 0; });
    }

    void refreshFriends() {
        bool done = false;
        social->updateFriendsData([&] { done = true; });
        ASSERT_TRUE(pump([&] { return done; }));
    }

    // Null when no box of the type is open, but also when the open one is not a SocialTestBox. A
    // null therefore shows that a box has closed only for the types registerStandIns covers.
    SocialTestBox* topOf(GameView::enum_BoxType type) const {
        return dynamic_cast<SocialTestBox*>(GameView::getInstance()->getBoxByType(type));
    }
    // The texts of the open notice and confirm boxes, oldest first.
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (BoxViewBase* box : GameView::getInstance()->getBoxList())
            if (auto* confirm = dynamic_cast<ConfirmBoxView*>(box))
                out.push_back(confirm->getTextLabel() ? confirm->getTextLabel()->text() : "?");
        return out;
    }
    static std::string text(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }
    ConfirmBoxView* topConfirm() const { return dynamic_cast<ConfirmBoxView*>(GameView::getInstance()->getTopBox()); }

    std::unique_ptr<netkit_test::RealServer> server;
    // Owned by controllers and not by the fixture; it is invalid once TearDown has cleared them.
    SocialController* social = nullptr;
    int uidA = 0;
};

// Checks the friendship from both ends by letting the one client speak as B and then as A,
// refreshing after each switch.
TEST_F(RealServerSocialTest, FriendsAreAddedAndRemovedOnBothSides) {
    uploadOwn();
    const int uidB = otherPlayer("B", 4242);
    addFriend(uidB);
    ASSERT_THAT(socialtest::uids(Models::social->getFriendsSnapshots()), ElementsAre(uidB));
    EXPECT_EQ(Models::social->getFriendsSnapshots()[0]->profile->getName(), "Bee");
    EXPECT_EQ(socialtest::friendsCounted(), 1);
    EXPECT_EQ(topOf(GameView::BOX_FRIEND_SEARCH), nullptr) << "the add-friend box closes";
    EXPECT_THAT(notices(), ElementsAre(text(SocialController::kFriendAddedText)));
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0);

    // B sees A.
    become("B");
    refreshFriends();
    EXPECT_THAT(socialtest::uids(Models::social->getFriendsSnapshots()), ElementsAre(uidA));
    become("A");
    // B's refresh filled the shared models with B's list. Without this second refresh, index 0
    // below would mean A and not B.
    refreshFriends();
    ASSERT_THAT(socialtest::uids(Models::social->getFriendsSnapshots()), ElementsAre(uidB));

    // A removes B from the detail box.
    social->clickShowFriendDetail(0);
    BoxViewBase* detail = topOf(GameView::BOX_FRIEND_INFO);
    ASSERT_NE(detail, nullptr);
    social->clickRemomveFriend(detail);
    // Looks at the newest notice only, so one still open from adding the friend does not matter.
    // The OK below then answers this question.
    ASSERT_EQ(notices().back(), text(SocialController::kRemoveFriendText));
    topConfirm()->onOkClick(nullptr);
    ASSERT_TRUE(repliedAll());
    EXPECT_EQ(server->count("friends.removeFriend", 200), 1);
    EXPECT_TRUE(Models::social->getFriendsSnapshots().empty());
    EXPECT_EQ(topOf(GameView::BOX_FRIEND_INFO), nullptr);
    EXPECT_EQ(socialtest::friendsCounted(), 0);

    become("B");
    refreshFriends();
    EXPECT_TRUE(Models::social->getFriendsSnapshots().empty()) << "gone on B's side too";
    EXPECT_EQ(Models::social->getFriendsCount(), 0);
}

TEST_F(RealServerSocialTest, AFriendWithoutATowerYetStillCountsAndClosesTheBox) {
    become("D");
    rapidjson::Document none(rapidjson::kObjectType);
    // Any request makes the client sign in, which gives D a uid. Nothing is uploaded, so the
    // server knows the player but has no tower to show.
    ASSERT_EQ(send("friends.getFriendsSnapshot", none), 200);
    const int uidD = client()->uid;
    become("A");
    addFriend(uidD);
    EXPECT_TRUE(Models::social->getFriendsSnapshots().empty()) << "nothing to show until D uploads";
    EXPECT_EQ(socialtest::friendsCounted(), 1);
    EXPECT_THAT(notices(), ElementsAre(text(SocialController::kFriendAddedText)));
    EXPECT_EQ(topOf(GameView::BOX_FRIEND_SEARCH), nullptr);
}

TEST_F(RealServerSocialTest, AFailedAddShowsTheServersTextAndKeepsTheBox) {
    // No player has this uid, and the server answers 605.
    addFriend(987654);
    EXPECT_THAT(notices(), ElementsAre(Configures::serverCodes->at(605)));
    EXPECT_NE(topOf(GameView::BOX_FRIEND_SEARCH), nullptr);
    EXPECT_EQ(socialtest::friendsCounted(), 0);
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0);

    // A code without its own text shows the text of 505.
    const std::string own = Configures::serverCodes->at(607);
    Configures::serverCodes->erase(607);
    addFriend(uidA);
    (*Configures::serverCodes)[607] = own;
    EXPECT_EQ(notices().back(), Configures::serverCodes->at(505));
}

TEST_F(RealServerSocialTest, AFriendsSnapshotThisGameCannotReadIsRejected) {
    // Valid JSON that the server accepts and the game cannot use: the decoration's value is a
    // string where the other profiles have a number.
    const int uidC = otherPlayer("C", 1, R"({"cfgId":4242,"name":"Odd","decorations":{"0":"x"}})");
    addFriend(uidC);
    EXPECT_TRUE(Models::social->getFriendsSnapshots().empty());
    EXPECT_EQ(socialtest::friendsCounted(), 1) << "the friend counts even when its snapshot is unreadable";
    refreshFriends();
    EXPECT_TRUE(Models::social->getFriendsSnapshots().empty());
    EXPECT_EQ(Models::social->getFriendsCount(), 0);
}

// Makes the same visit twice, first without a cached save and then with one, and compares the own
// save as text after each return.
TEST_F(RealServerSocialTest, AVisitLoadsTheOtherTowerAndGoingHomeRestoresTheOwn) {
    uploadOwn();
    const int uidB = otherPlayer("B", 4242);
    addFriend(uidB);
    ModelBaseInfo::_bDirty = true;
    frameTime = 0;
    // Taken after game time was stopped on the line above. Any timer that moved between here and
    // the comparisons would change the text and fail the test.
    const std::string own = Models::getSaveStr();
    const std::string cache = SocialController::visitCachePath(uidB);

    social->clickShowFriendDetail(0);
    BoxViewBase* detail = topOf(GameView::BOX_FRIEND_INFO);
    social->clickEnterFriendBuilding(detail);
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 1) << "no cache: the player waits";
    ASSERT_TRUE(pump([] { return Models::isVisiting; }));
    EXPECT_EQ(Models::user->getUId(), uidB);
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Gold), 4242);
    EXPECT_EQ(Models::isFriend, FriendState_Friend);
    EXPECT_TRUE(engine::Files::instance().exists(cache));
    EXPECT_EQ(GameView::getInstance()->getCurSceneType(), GameView::SCENE_FRIEND_BUILDING);
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0);

    // Once the friend's tower has loaded, the server says whether the find game may be played.
    GameView::getInstance()->getCurScene()->onLoadComplete();
    ASSERT_TRUE(pump([&] { return server->count("friends.getFriendTaskUsable", 200) == 1; }));
    // A second wait is needed: the server counts the request when it serves it, which can be
    // before the client has handled the reply and set the flag.
    ASSERT_TRUE(pump([] { return Models::social->getServerEnable(); }));
    EXPECT_TRUE(Models::social->getFindGameEnabled());

    social->clickBackHome();
    EXPECT_FALSE(Models::isVisiting);
    EXPECT_EQ(Models::user->getUId(), uidA);
    // Compared before homeLoaded, since clickBackHome restores the models at once while the scene
    // follows a frame later.
    EXPECT_EQ(Models::getSaveStr(), own) << "the own tower comes back unchanged";
    homeLoaded();
    EXPECT_EQ(GameView::getInstance()->getCurSceneType(), GameView::SCENE_USER_BUILDING);
    EXPECT_NE(topOf(GameView::BOX_FRIENDS_TOP), nullptr);
    ASSERT_TRUE(pump([&] { return server->count("friends.getFriendsSnapshot", 200) >= 1; }));

    // The second visit starts at once from the cache and refreshes it quietly.
    const int gets = server->count("user.getSave", 200);
    refreshFriends();
    social->clickShowFriendDetail(0);
    social->clickEnterFriendBuilding(nullptr);
    // No pump in between: the cached save is read within the click itself, unlike the first visit,
    // which had to wait.
    EXPECT_TRUE(Models::isVisiting);
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Gold), 4242);
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0);
    ASSERT_TRUE(pump([&] { return server->count("user.getSave", 200) == gets + 1; }));
    social->clickBackHome();
    EXPECT_EQ(Models::getSaveStr(), own);
}

TEST_F(RealServerSocialTest, AVisitPastTheCacheBoundRemovesTheLeastRecentlyVisited) {
    const int uidB = otherPlayer("B", 4242);
    addFriend(uidB);
    rapidjson::Document cached(rapidjson::kObjectType);
    std::vector<int> earlier;
    // Fills the cache to its limit with uids 7000, 7001 and so on. The clock moves before each
    // store so that no two entries share a time and their order is certain. The content is an
    // empty object, since only the presence of the files is checked.
    for (std::size_t i = 0; i < VisitCache::kLimit; ++i) {
        earlier.push_back(7000 + static_cast<int>(i));
        clock().advance(1);
        ASSERT_TRUE(VisitCache::store(earlier.back(), cached));
    }
    // Visited again, the first of them is no longer the least recent.
    clock().advance(1);
    VisitCache::touch(earlier.front());
    clock().advance(1);

    social->clickShowFriendDetail(0);
    social->clickEnterFriendBuilding(topOf(GameView::BOX_FRIEND_INFO));
    ASSERT_TRUE(pump([] { return Models::isVisiting; }));
    ASSERT_TRUE(engine::Files::instance().exists(SocialController::visitCachePath(uidB)));
    // Touching 7000 made 7001 the oldest, so 7001 has to give way to B's save. This needs a limit
    // of at least 2.
    EXPECT_FALSE(engine::Files::instance().exists(SocialController::visitCachePath(earlier[1])));
    std::size_t kept = 0;
    for (int uid : earlier) kept += engine::Files::instance().exists(SocialController::visitCachePath(uid));
    // B's file takes one of the places, which leaves one fewer than the limit for the earlier
    // ones.
    EXPECT_EQ(kept, VisitCache::kLimit - 1);
    EXPECT_TRUE(engine::Files::instance().exists(SocialController::visitCachePath(earlier.front())));
}

TEST_F(RealServerSocialTest, AFatalSignInShowsOneNoticeHoweverManyRequestsWaited) {
    ASSERT_EQ(netkit_test::serverAdmin(db(), {"ban", std::to_string(uidA)}), 0);
    // A is still signed in from SetUp. Signing out makes the next request sign in again, and that
    // sign-in meets the ban.
    become("A");
    int calls = 0;
    auto count = [&](int, rapidjson::Document*) { ++calls; };
    rapidjson::Document request(rapidjson::kObjectType);
    social->requestServer("friends.getFriendsSnapshot", request, count, false);
    social->requestServer("user.getRandomUserSnapshots", request, count, true);
    social->requestServer("compensate.getCompensate", request, count, true);
    // Checked before any frame runs, while the requests still wait for the sign-in. One is quiet
    // and two use the waiting box, so both kinds are in the queue.
    EXPECT_EQ(client()->queuedCount(), 3u) << "all three wait for one sign-in";
    ASSERT_TRUE(pump([&] { return !notices().empty(); }));
    ASSERT_TRUE(settled());
    // Gives a second notice the time to appear, so that finding one below means there was only
    // one.
    engine::test::runFrames(3);
    EXPECT_THAT(notices(), ElementsAre(Configures::serverCodes->at(512)));
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0);
    // The callbacks are dropped, not called with an error, yet the waiting box must still be back
    // at 0.
    EXPECT_EQ(calls, 0);
    topConfirm()->onOkClick(nullptr);
    EXPECT_TRUE(engine::Director::instance().hasEnded());
}

TEST_F(RealServerSocialTest, WithoutAServerWhatNeedsItSaysSoAndNothingLogsAnError) {
    // The server keeps running and only the client loses its table, so an unchanged number at the
    // end proves that nothing was sent.
    const int served = static_cast<int>(server->served().size());
    client()->reset();
    client()->clearServerTable();
    engine::test::LogCapture log;
    const std::string offline = text(SocialController::kOfflineText);

    social->clickShowFriendList();
    EXPECT_NE(topOf(GameView::BOX_FRIENDS_TOP), nullptr) << "the cached friends are still shown";
    EXPECT_THAT(notices(), ElementsAre(offline));
    GameView::getInstance()->removeAllBox();

    social->clickUploadSave();
    EXPECT_FALSE(SocialController::isUploading());
    EXPECT_THAT(notices(), ElementsAre(offline));
    GameView::getInstance()->removeAllBox();

    bool granted = false;
    social->verifyGiftCode("GIFT-1", [&](std::vector<RewardCfg*>&) { granted = true; });
    social->getCompensate([&](std::vector<RewardCfg*>&) { granted = true; });
    // Compensation and this upload were not asked for by a tap and stay silent; of the three calls
    // only the gift code brings the notice.
    social->uploadSave(Models::getSaveStr(), true, false, nullptr);
    engine::test::runFrames(2);
    EXPECT_THAT(notices(), ElementsAre(offline)) << "once, for the gift code asked for";
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0);
    EXPECT_FALSE(granted);

    EXPECT_EQ(static_cast<int>(server->served().size()), served);
    EXPECT_EQ(log.count("plays offline"), 1u);
    EXPECT_EQ(log.countLevel(engine::LogLevel::Error) + log.countLevel(engine::LogLevel::Warn), 0u);
}

TEST_F(RealServerSocialTest, ADeviceWithoutAnIdOfItsOwnPlaysOffline) {
    become("");
    engine::test::LogCapture log;
    int code = 0;
    social->requestServer(
        "friends.getFriendsSnapshot", rapidjson::Document(rapidjson::kObjectType),
        [&](int c, rapidjson::Document*) { code = c; }, true);
    ASSERT_TRUE(pump([&] { return code != 0; }));
    EXPECT_EQ(code, SocialController::kUnreachableCode);
    EXPECT_TRUE(client()->isOffline());
    EXPECT_THAT(notices(), ElementsAre(text(SocialController::kOfflineText)));
    GameView::getInstance()->removeAllBox();

    const int served = static_cast<int>(server->served().size());
    social->clickShowFriendList();
    // The boxes were cleared above, so the two notices expected below are one for each of these
    // clicks, while the log line still appears only once.
    social->clickUploadSave();
    engine::test::runFrames(2);
    EXPECT_THAT(notices(), ElementsAre(text(SocialController::kOfflineText), text(SocialController::kOfflineText)));
    EXPECT_EQ(static_cast<int>(server->served().size()), served) << "nothing more is sent";
    EXPECT_EQ(log.count("plays offline"), 1u);
}

TEST_F(RealServerSocialTest, UnreadableOrNewerVisitedSavesLeaveTheOwnTower) {
    const std::string own = Models::getSaveStr();
    struct Case {
        std::string cache;
        int text;
    } cases[] = {
        {"{not json", SocialController::kVisitUnreadableText},
        {R"({"version":999999,"user":{}})", SocialController::kVisitRefusedText},
        {R"({"version":100,"user":"wrong","building":[]})", SocialController::kVisitUnreadableText},
        {R"({"version":100})", SocialController::kVisitUnreadableText},
    };
    int uid = 5000;
    for (const auto& c : cases) {
        // A cache file of its own for each case, 5001 to 5004, so no case can read what an earlier
        // one left.
        ++uid;
        rapidjson::Document doc;
        // Text that parses goes through the normal store. "{not json" cannot become a document, so
        // it is enciphered and written as it is; it then deciphers properly and fails only as
        // JSON.
        if (JsonLoader::parseText(doc, c.cache)) JsonLoader::store(doc, SocialController::visitCachePath(uid));
        else
            std::ofstream(SocialController::visitCachePath(uid), std::ios::binary)
                << JsonLoader::encipher(c.cache, kit::fileKey());
        // StringRef points into a temporary string that lives until the end of this statement.
        // Splitting the statement would leave the value pointing at freed text.
        auto snapshot =
            SocialInfo::readSnapshotText(rapidjson::Value(rapidjson::StringRef(snapshotText(uid, 1).c_str())));
        ASSERT_NE(snapshot, nullptr);
        GameView::getInstance()->removeAllBox();
        // The save comes from the cache file, so the visit is refused within the call and the
        // results can be checked without pumping.
        social->enterUserBuilding(nullptr, snapshot.get());
        EXPECT_FALSE(Models::isVisiting) << c.cache;
        EXPECT_EQ(Models::user->getUId(), uidA);
        EXPECT_THAT(notices(), ElementsAre(text(c.text))) << c.cache;
        EXPECT_EQ(Models::getSaveStr(), own);
    }
}

TEST_F(RealServerSocialTest, TheFindGamePaysOneExhibitionOncePerVisit) {
    uploadOwn();
    const int uidB = otherPlayer("B", 10);
    addFriend(uidB);
    // The own game has been played: the time away counts when it comes back.
    Models::user->setLatestPlayTime(kStart);
    ModelBaseInfo::_bDirty = true;
    social->clickShowFriendDetail(0);
    social->clickEnterFriendBuilding(nullptr);
    ASSERT_TRUE(pump([] { return Models::isVisiting; }));
    GameView::getInstance()->getCurScene()->onLoadComplete();
    ASSERT_TRUE(pump([] { return Models::social->getFindGameEnabled(); }));

    const auto& floors = Models::building->getFloorList();
    ASSERT_EQ(floors.size(), 4u);
    social->clickStartFindGame();
    ASSERT_TRUE(floors[3]->getActivateFindGameState()) << "floor 4 is the only one above the third";
    // The visited tower's view hands its taps over through its port.
    ASSERT_TRUE(FriendFloorTapsPort::installed());
    FriendFloorTapsPort::get().clickFriendFloor(floors[1]);
    engine::test::runFrames(5);
    EXPECT_EQ(GameView::getInstance()->getBoxByType(GameView::BOX_FRIEND_GAME_REWARD), nullptr)
        << "a wrong floor pays nothing";
    EXPECT_TRUE(floors[3]->getActivateFindGameState()) << "and the game goes on";

    social->clickFriendFloor(floors[3]);
    ASSERT_TRUE(pump([] { return GameView::getInstance()->getBoxByType(GameView::BOX_FRIEND_GAME_REWARD); }));
    auto* reward = topOf(GameView::BOX_FRIEND_GAME_REWARD);
    auto& shown = std::get<box_args::MaterialsCallback>(*reward->args);
    ASSERT_EQ(shown.materials->size(), 1u);
    // Copies the pair out of the box's materials, because prop is still needed after the callback
    // below has closed the box.
    const auto [prop, count] = *shown.materials->begin();
    EXPECT_EQ(count, 1);
    // During the visit the reward is kept in the settings as text, for example one prop with count
    // 1. It reaches the bag only on the way home, and the setting is emptied then.
    EXPECT_EQ(UserInfo::rewardStrToMap(engine::Settings::instance().getString("FriendReward")),
              (std::map<int, long>{{prop, 1}}));
    EXPECT_FALSE(floors[3]->getActivateFindGameState());
    EXPECT_FALSE(Models::social->getFindGameEnabled());
    shown.callback(nullptr);
    EXPECT_EQ(topOf(GameView::BOX_FRIEND_GAME_REWARD), nullptr);

    social->clickStartFindGame();
    EXPECT_FALSE(floors[3]->getActivateFindGameState()) << "not again in this visit";

    // At home, a while later, the prop reaches the bag.
    clock().advance(5);
    // Back home the bag holds exactly 1, so neither the wrong floor nor the second start has added
    // to the reward.
    social->clickBackHome();
    EXPECT_EQ(Models::bag->getCount(prop), 1);
    EXPECT_TRUE(engine::Settings::instance().getString("FriendReward").empty());
}

TEST_F(RealServerSocialTest, AStrangerAddedOnAVisitCountsOnTheWayHome) {
    uploadOwn();
    const int uidB = otherPlayer("B", 10);
    // The snapshot is built by hand because B is not in the friends list. isFriend is also set by
    // hand, as there is no detail box to come from.
    auto snapshot = SocialInfo::readSnapshotText(rapidjson::Value(rapidjson::StringRef(snapshotText(uidB, 1).c_str())));
    Models::isFriend = FriendState_None;
    social->enterUserBuilding(nullptr, snapshot.get());
    ASSERT_TRUE(pump([] { return Models::isVisiting; }));
    GameView::getInstance()->getCurScene()->onLoadComplete();
    engine::test::runFrames(5);
    EXPECT_EQ(server->count("friends.getFriendTaskUsable", 200), 0) << "a stranger offers no find game";

    social->clickAddStranger();
    ASSERT_TRUE(repliedAll());
    EXPECT_EQ(Models::isFriend, FriendState_Added);
    // While visiting, the new friend is noted only as FriendState_Added; the count follows once
    // the own tower is back.
    EXPECT_EQ(socialtest::friendsCounted(), 0);
    social->clickBackHome();
    homeLoaded();
    EXPECT_EQ(socialtest::friendsCounted(), 1);
    EXPECT_NE(topOf(GameView::BOX_FRIENDS_TOP), nullptr);
    ASSERT_TRUE(pump([] { return !Models::social->getFriendsSnapshots().empty(); }));
    EXPECT_EQ(Models::social->getFriendsSnapshots()[0]->uid, uidB);
}

// The parameter is the last argument of requestServer: false sends quietly, true shows the waiting
// box. A fatal code must end the game either way.
class FatalCodeTest : public RealServerSocialTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FatalCodeTest, StopsEverythingAndEndsTheGameAfterItsNotice) {
    int fired = 0;
    TimerManager::getInstance()->alloc([&](void*) { ++fired; }, 0.1f, 0, TimerManager::REPEAT_FOREVER);
    // A is not signed out here, so the ban meets a session that is already open and not a new
    // sign-in.
    ASSERT_EQ(netkit_test::serverAdmin(db(), {"ban", std::to_string(uidA)}), 0);
    int calls = 0;
    rapidjson::Document request(rapidjson::kObjectType);
    social->requestServer(
        "friends.getFriendsSnapshot", request, [&](int, rapidjson::Document*) { ++calls; }, GetParam());
    ASSERT_TRUE(pump([&] { return !notices().empty(); }));
    EXPECT_THAT(notices(), ElementsAre(Configures::serverCodes->at(512)));
    EXPECT_EQ(WaitingBox::getInstance()->getCount(), 0);
    // Forgets what fired before the notice. A timer of 0.1 that still ran would fire about five
    // times in the 0.5 that follows.
    fired = 0;
    engine::test::runFor(0.5);
    EXPECT_EQ(fired, 0) << "every timer stopped";
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(engine::Director::instance().hasEnded());
    topConfirm()->onOkClick(nullptr);
    EXPECT_TRUE(engine::Director::instance().hasEnded());
}

INSTANTIATE_TEST_SUITE_P(QuietAndWaiting, FatalCodeTest, ::testing::Bool());

TEST_F(RealServerSocialTest, QuietFailuresShowNothingAndAFailedTransferGives505) {
    int code = 0;
    // Starts as true so that only a callback called with a null reply can make it false.
    bool hadReply = true;
    auto unknown = gamedata::parse(R"({"friendId":987654})");
    social->requestServer(
        "friends.addFriend", *unknown, [&](int c, rapidjson::Document*) { code = c; }, false);
    ASSERT_TRUE(pump([&] { return code != 0; }));
    EXPECT_EQ(code, 605);
    EXPECT_TRUE(notices().empty());

    // Nobody listens there.
    client()->reset();
    client()->clearServerTable();
    const std::string table = (dir / "writable" / "closed.json").string();
    // Lists auth beside friends, so that a sign-in would go to the closed port as well.
    auto doc = gamedata::parse(R"({"release":{"http://127.0.0.1:1/":["friends","auth"]}})");
    JsonLoader::store(*doc, table);
    client()->init(table);
    code = 0;
    social->requestServer(
        "friends.getFriendsSnapshot", rapidjson::Document(rapidjson::kObjectType),
        [&](int c, rapidjson::Document* reply) {
        code = c;
        hadReply = reply != nullptr;
        },
        true);
    ASSERT_TRUE(pump([&] { return code != 0; }));
    EXPECT_EQ(code, 505);
    EXPECT_FALSE(hadReply);
    EXPECT_THAT(notices(), ElementsAre(Configures::serverCodes->at(505)));
}

TEST_F(RealServerSocialTest, CompensationIsGrantedOnce) {
    // Two rewards are stored, and the second has a cfgid the game does not know. Only the first
    // comes through, as "2001x100".
    ASSERT_EQ(netkit_test::serverAdmin(
                  db(), {"add-compensation", std::to_string(uidA),
                         R"([{"type":0,"cfgid":2001,"count":100},{"type":0,"cfgid":987654,"count":1}])"}),
              0);
    std::vector<std::string> granted;
    auto ask = [&] {
        int before = server->count("compensate.getCompensate", 200);
        social->getCompensate([&](std::vector<RewardCfg*>& rewards) {
            for (RewardCfg* r : rewards) granted.push_back(std::to_string(r->cfgid) + "x" + std::to_string(r->count));
            SocialController::grantCompensation(rewards);
        });
        // Waits for the server to have answered and then for the client to have handled it. A
        // second answer brings no rewards and calls for no notice, so the callback could not be
        // used as the signal.
        ASSERT_TRUE(pump([&] { return server->count("compensate.getCompensate", 200) > before; }));
        ASSERT_TRUE(settled());
    };
    ask();
    EXPECT_THAT(granted, ElementsAre("2001x100"));
    EXPECT_THAT(notices(), ElementsAre(text(SocialController::kCompensatedText)));
    ask();
    EXPECT_THAT(granted, ElementsAre("2001x100")) << "delivered once";
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(RealServerSocialTest, TwoTapsOnUploadSendOneUpload) {
    social->clickUploadSave();
    // Comes while the first upload is still under way, as no frame has run in between, and must be
    // ignored.
    social->clickUploadSave();
    EXPECT_TRUE(SocialController::isUploading());
    ASSERT_TRUE(pump([] { return !SocialController::isUploading(); }));
    engine::test::runFrames(3);
    EXPECT_EQ(server->count("user.uploadSave", 200), 1);
    EXPECT_THAT(notices(), ElementsAre(text(SocialController::kUploadedText)));

    // While visiting, the models are another player's: nothing of them is uploaded as the own.
    Models::isVisiting = true;
    int result = -1;
    social->uploadSave(Models::getSaveStr(), true, false, [&](bool ok) { result = ok; });
    // Put back before frames run and before TearDown, so that nothing else takes A for a visitor.
    Models::isVisiting = false;
    // The refusal comes within the call: the callback has already been given false, with no
    // request sent.
    EXPECT_EQ(result, 0);
    engine::test::runFrames(3);
    EXPECT_EQ(server->served().back().first, "user.uploadSave");
    EXPECT_EQ(server->count("user.uploadSave", 200), 1);
}

TEST_F(RealServerSocialTest, MiningFriendsAreListedCaughtAndReleased) {
    uploadOwn();
    const int uidB = otherPlayer("B", 10);
    addFriend(uidB);
    socialtest::openPit();
    ASSERT_NE(Models::mining, nullptr);
    int listed = 0;
    const auto served = server->served().size();
    // The first call is answered from the tutorial within the call itself, with an empty list and
    // no request, and marks the guide as finished. The second call therefore goes to the server.
    social->getFriendsMiningSnapshot([&] { ++listed; });
    EXPECT_EQ(listed, 1) << "the tutorial's list is answered at once";
    EXPECT_THAT(socialtest::friendMiners(), IsEmpty());
    EXPECT_TRUE(Models::user->getMiningGuidFished());
    EXPECT_EQ(server->served().size(), served);

    social->getFriendsMiningSnapshot([&] { ++listed; });
    ASSERT_TRUE(pump([&] { return listed == 2; }));
    EXPECT_THAT(socialtest::friendMiners(), ElementsAre(uidB));

    int caught = 0;
    social->catchMiner(uidB, 3600, [&](UserSnapshotInfo* miner) {
        caught = miner->uid;
        EXPECT_NE(miner->profile, nullptr);
        auto* asMiner = dynamic_cast<MinerInfo*>(miner);
        // This ASSERT sits in a lambda and leaves only the lambda. caught is set before it, so the
        // pump below still ends.
        ASSERT_NE(asMiner, nullptr) << "the reply is read as a miner";
        EXPECT_GT(asMiner->getExpire(), 0);
    });
    ASSERT_TRUE(pump([&] { return caught != 0; }));
    EXPECT_EQ(caught, uidB);

    bool released = false;
    social->releaseMiner(uidB, [&] { released = true; });
    ASSERT_TRUE(pump([&] { return released; }));

    // A catch the server refuses calls nothing back.
    caught = 0;
    social->catchMiner(987654, 3600, [&](UserSnapshotInfo*) { caught = 1; });
    // A refused catch never calls back, so the wait is on the waiting box and not on caught.
    ASSERT_TRUE(repliedAll());
    EXPECT_EQ(server->count("mining.catchFriend", 605), 1);
    EXPECT_EQ(caught, 0);
}

}  // namespace
