/*
 * Brings the game up around a server in the same process, so social boxes can be opened, tapped
 * and read as on screen. SetUp fills a writable folder, starts the server, points the request
 * client at it, creates the controllers and signs player A in, after which `social` and `uidA` are
 * ready for a test. The players share one WeakClient, so acting as another one means signing out
 * and changing the device id; otherPlayer switches back to A before it returns. Helpers that send
 * a request pump frames until its callback has run. TearDown follows a fixed order, since much of
 * this state sits in singletons that outlive a test.
 */
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/SystemCfg.h"
#include "engine/Director.h"
#include "engine/HttpClient.h"
#include "engine/Input.h"
#include "engine/TestHooks.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/ConfirmBoxView.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/SceneController.h"
#include "framework/SceneViewBase.h"
#include "framework/TimerManager.h"
#include "framework/UIViewBase.h"
#include "framework/ViewResourceManage.h"
#include "framework/WaitingBox.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/PlatFormInfo.h"
#include "netkit/WeakClient.h"
#include "player/Models.h"
#include "player/TowerPorts.h"
#include "player/SaveController.h"
#include "player/UserInfo.h"
#include "residents/views/ResidentViewsRegistry.h"
#include "social/SocialController.h"
#include "social/SocialInfo.h"
#include "social/views/SocialViewsRegistry.h"
#include "tests/netkit/RealServer.h"
#include "tests/social/SocialFixture.h"

// The game's own player ("A") with the social views registered, the packaged layouts and the
// project's game server in this process; other players act through the same request client
// under their own device ids.
class SocialViewsTest : public SocialFixture {
protected:
    // A failed ASSERT here ends SetUp at that point; googletest then skips the test body but still
    // runs TearDown, which can therefore meet a half-built fixture.
    void SetUp() override {
        SocialFixture::SetUp();
        GameView::destroyInstance();
        auto* view = engine::View::create("social-views");
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
        // The player's side of the tower, as the game's registration links it.
        registerResidentViews();
        registerSocialViews();
        installTowerPorts();
        const std::string w = (dir / "writable").string() + "/";
        const std::string data = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        // The writable folder heads the list, so what a test writes there comes before the
        // packaged ui and data folders.
        engine::Files::instance().setSearchPaths({w, data + "ui/", data});
        std::filesystem::create_directories(w + "configures");
        auto newGame = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        // The stream is a temporary: it is closed at the end of this statement, so the enciphered
        // file is complete on disk before the save controller starts.
        std::ofstream(w + "configures/config_default.json", std::ios::binary)
            << JsonLoader::encipher(JsonLoader::jsonToStr(*newGame), kit::fileKey());

        server = std::make_unique<netkit_test::RealServer>((dir / "game.db").string());
        ASSERT_TRUE(server->listening());
        // Builds {"release": {"<server url>": ["auth", "user", ...]}}. The module names are
        // literals and can be referenced, while the url is copied into the document's allocator so
        // that it doesn't depend on the string url() returned.
        rapidjson::Document table(rapidjson::kObjectType);
        auto& a = table.GetAllocator();
        rapidjson::Value modules(rapidjson::kArrayType);
        for (const char* m : {"auth", "user", "friends", "compensate", "gift", "mining"})
            modules.PushBack(rapidjson::StringRef(m), a);
        rapidjson::Value release(rapidjson::kObjectType);
        release.AddMember(rapidjson::Value(server->url().c_str(), a), modules, a);
        table.AddMember("release", release, a);
        JsonLoader::store(table, w + "config_service.json");
        // The client is a singleton, so the table an earlier test left has to go before this
        // server's is read.
        client()->clearServerTable();
        ASSERT_EQ(client()->init(w + "config_service.json"), 0);
        QD::MarketChannelConfMgr::getInstance()->clear();
        PlatFormInfo::getInstance()->clear();

        TimerManager::getInstance()->init();
        controllers.create(Controllers::box);
        controllers.create(Controllers::scene);
        controllers.create(Controllers::save);
        social = controllers.create(Controllers::social);

        // The device id has to be set before the save controller starts, because the sign-in that
        // follows decides whose uid ends up in Models::user.
        become("A");
        int ready = -1;
        Controllers::save->init([&](int r) { ready = r; });
        // Checked without pumping: init has to call back before it returns. Only the uid, which
        // comes from the server, is waited for.
        ASSERT_EQ(ready, 0);
        ASSERT_TRUE(pump([] { return Models::user && Models::user->getUId() != 0; }));
        uidA = Models::user->getUId();
        Models::user->setProfile("Ann", Configures::system->userInitResidentIds.begin()->second.front());
    }

    // The server goes before the boxes, scene and controllers, and the base fixture's TearDown
    // comes after them. The engine is reset last, as the earlier steps still use it.
    void TearDown() override {
        SocialController::resetServerClient();
        engine::test::runFrames(2);
        server.reset();
        GameView::getInstance()->removeAllBox();
        GameView::getInstance()->removeCurScene();
        GameView::getInstance()->removeCurUIView();
        controllers.clear();
        client()->signOut(nullptr);
        client()->clearServerTable();
        TimerManager::getInstance()->clear();
        TimerManager::getInstance()->removeTimer();
        GameView::destroyInstance();
        WaitingBox::destroyInstance();
        ViewResourceManage::destroyInstance();
        SocialFixture::TearDown();
        engine::test::resetEngine();
    }

    static WeakClient* client() { return WeakClient::getInstance(); }
    static bool pump(const std::function<bool()>& done) { return engine::test::pumpUntil(done, 10); }
    // Watches the waiting box's counter, whereas settled() watches the HTTP requests still in
    // flight.
    static bool repliedAll() {
        return pump([] { return WaitingBox::getInstance()->getCount() == 0; });
    }
    static bool settled() {
        return pump([] { return engine::HttpClient::instance().inFlight() == 0; });
    }

    // Signing out comes first, so that the next request signs in under the new device id and
    // doesn't carry on the previous player's session.
    void become(const std::string& device) {
        client()->signOut(nullptr);
        PlatFormInfo::getInstance()->setInfo("other_id", device);
    }

    // Returns the reply's code, or -1 when none came before the pump gave up; -1 is the "no reply
    // yet" mark.
    int send(const std::string& action, const rapidjson::Document& request) {
        int code = -1;
        client()->send(action, request, [&](int c, rapidjson::Document*) { code = c; });
        pump([&] { return code != -1; });
        return code;
    }

    // Another player with an uploaded tower (the new game's, cut to that many floors, then
    // edited when asked) and that snapshot score; its uid.
    int otherPlayer(const std::string& device, const std::string& name, int score, int floors = 4,
                    const std::function<void(rapidjson::Document&)>& edit = {}) {
        become(device);
        auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        // Floors are dropped from the end of the array, so the lowest stay: the new game has 4,
        // the default cuts nothing and `floors` = 3 drops the top one. Asking for more than there
        // are adds none.
        auto& floorList = (*save)["building"]["floors"];
        while (static_cast<int>(floorList.Size()) > floors) floorList.PopBack();
        // The edit sees the tower already cut but no profile yet; the profile is added afterwards,
        // so an edit that adds one would leave two members of that name.
        if (edit) edit(*save);
        // The visited player's avatar is the find game's hiding figure.
        auto avatar = gamedata::parse(R"({"cfgId":10001,"name":")" + name + R"(","decorations":{"0":101}})");
        (*save)["user"].AddMember("profile", rapidjson::Value(*avatar, save->GetAllocator()), save->GetAllocator());
        rapidjson::Document request(rapidjson::kObjectType);
        auto& a = request.GetAllocator();
        auto snapshot = gamedata::parse(R"({"score":)" + std::to_string(score) +
                                        R"(,"residentCount":2,"dreamJobCount":1,"finishedAchievementCount":3,)"
                                        R"("profile":{"cfgId":10001,"name":")" +
                                        name + R"(","decorations":{"0":101}}})");
        // Copied with the request's allocator, since a rapidjson value must not refer to memory
        // owned by another document.
        request.AddMember("snapshot", rapidjson::Value(*snapshot, a), a);
        const std::string text = JsonLoader::jsonToStr(*save);
        request.AddMember("saveStr", rapidjson::Value(text.c_str(), a), a);
        EXPECT_EQ(send("user.uploadSave", request), 200);
        // Has to be read before become("A"), which signs this player out.
        const int uid = client()->uid;
        become("A");
        return uid;
    }

    // Adds the player as a friend on the server, refreshes the friends list and opens the player's
    // detail box from it.
    void befriend(int uid) {
        rapidjson::Document request(rapidjson::kObjectType);
        request.AddMember("friendId", uid, request.GetAllocator());
        int added = -1;
        social->requestServer(
            "friends.addFriend", request, [&](int code, rapidjson::Document*) { added = code; }, false);
        ASSERT_TRUE(pump([&] { return added != -1; }));
        ASSERT_EQ(added, 200);
        bool done = false;
        social->updateFriendsData([&] { done = true; });
        ASSERT_TRUE(pump([&] { return done; }));
        // Opens the first entry of the list whatever `uid` is, so the box shows this player only
        // when they come first there.
        social->clickShowFriendDetail(0);
        ASSERT_NE(openBox(GameView::BOX_FRIEND_INFO), nullptr);
    }

    void uploadOwn() {
        // An int, to keep three states apart: -1 while waiting, 0 for a failed upload, 1 for a
        // good one.
        int result = -1;
        social->uploadSave(Models::getSaveStr(), true, false, [&](bool ok) { result = ok; });
        ASSERT_TRUE(pump([&] { return result != -1; }));
        ASSERT_EQ(result, 1);
    }

    template <class T = BoxViewBase>
    static T* openBox(GameView::enum_BoxType type) {
        // Null both when no such box is open and when the open one is not a T.
        return dynamic_cast<T*>(GameView::getInstance()->getBoxByType(type));
    }
    template <class T = engine::Node>
    static T* seek(engine::Node* root, const char* name) {
        // A null root or a node of another type gives null, so calls can be nested without checks
        // in between.
        return root ? dynamic_cast<T*>(engine::findByName(root, name)) : nullptr;
    }
    static std::string textOf(engine::Node* root, const char* name) {
        auto* text = seek<engine::ui::Text>(root, name);
        return text ? text->text() : "<none>";
    }
    // Visible up to the screen: the node and every parent.
    static bool shown(engine::Node* node) {
        if (!node) return false;
        for (engine::Node* n = node; n; n = n->parent())
            if (!n->isVisible()) return false;
        return true;
    }
    // A finger down and up on the point.
    static void tapAt(engine::Vec2 p) { engine::Input::tap(p.x, p.y); }
    static void press(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        // Taps the middle, in world coordinates: a 200 by 100 node is hit at its local (100, 50).
        // The tap goes through Input, not to the node itself, so the result also depends on what
        // lies at that point.
        tapAt(node->toWorld({node->contentSize().width / 2, node->contentSize().height / 2}));
    }
    static std::string info(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }
    // Texts of the open confirm boxes in the order of the box list; other boxes are skipped, and a
    // confirm box without a label shows as "?".
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (BoxViewBase* box : GameView::getInstance()->getBoxList())
            if (auto* confirm = dynamic_cast<ConfirmBoxView*>(box))
                out.push_back(confirm->getTextLabel() ? confirm->getTextLabel()->text() : "?");
        return out;
    }

    std::unique_ptr<netkit_test::RealServer> server;
    // Not owned: it comes from `controllers` and must not be used after TearDown clears them.
    SocialController* social = nullptr;
    // Nonzero once SetUp has passed.
    int uidA = 0;
};
