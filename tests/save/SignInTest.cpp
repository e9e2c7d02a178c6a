/*
 * Runs the start-up of SaveController against a real server in the test process and checks what
 * sign-in does to the player's id and save. SetUp starts the server on a database in the test
 * folder, then writes a table naming its address and has the client load it. Each test starts a
 * save and pumps frames until the effect it looks for appears or a limit is reached. The client,
 * the platform data and the models are shared by the whole process, so tests and cases put them
 * back to a known state.
 */
#include "SaveFixture.h"

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "engine/TestHooks.h"
#include "framework/BoxController.h"
#include "framework/ConfirmBoxView.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "player/PlayerStatus.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/PlatFormInfo.h"
#include "netkit/WeakClient.h"
#include "tests/netkit/RealServer.h"

namespace {

// The start-up step against the project's game server, in this process.
class SignInTest : public SaveFixture {
protected:
    // The client is a singleton, so what an earlier test left in it goes first. The server has to
    // run before the table is built, because its address becomes a key there.
    void SetUp() override {
        SaveFixture::SetUp();
        client()->signOut(nullptr);
        client()->clearServerTable();
        client()->uid = 0;
        QD::MarketChannelConfMgr::getInstance()->clear();
        PlatFormInfo::getInstance()->clear();
        PlatFormInfo::getInstance()->setInfo("other_id", "device-save");
        server = std::make_unique<netkit_test::RealServer>(dir + "game.db");
        ASSERT_TRUE(server->listening());
        rapidjson::Document table(rapidjson::kObjectType);
        auto& a = table.GetAllocator();
        rapidjson::Value release(rapidjson::kObjectType);
        rapidjson::Value modules(rapidjson::kArrayType);
        modules.PushBack("auth", a).PushBack("user", a);
        // The finished table reads {"release": {address: ["auth", "user"]}}. The address is copied
        // into the document's allocator, so the table does not depend on the life of the server's
        // string.
        release.AddMember(rapidjson::Value(server->url().c_str(), a), modules, a);
        table.AddMember("release", release, a);
        bool written = false;
        JsonLoader::store(table, dir + "config_service.json", &written);
        ASSERT_TRUE(written);
        ASSERT_EQ(client()->init(dir + "config_service.json"), 0);
    }
    // The client is reset and a frame is run while the server still exists; the server, whose
    // database lies in dir, goes before the base fixture ends.
    void TearDown() override {
        client()->reset();
        engine::test::runFrames(1);
        server.reset();
        client()->uid = 0;
        SaveFixture::TearDown();
    }
    static WeakClient* client() { return WeakClient::getInstance(); }
    // Needs a start-up that calls back before init returns, since result is a local captured by
    // reference. A result still at -1 counts as failure. The damaged-save test has to wait for the
    // player, so it calls init itself.
    bool start() {
        int result = -1;
        save.init([&](int r) { result = r; });
        return result == 0;
    }

    std::unique_ptr<netkit_test::RealServer> server;
    SaveController save;
};

TEST_F(SignInTest, ANewPlayerGetsTheServerIdAndTheSaveIsMarked) {
    ASSERT_TRUE(start());
    // Cleared after the start-up, so that a true value below can come only from something later,
    // such as the sign-in reply.
    ModelBaseInfo::_bDirty = false;
    ASSERT_TRUE(engine::test::pumpUntil([] { return Models::user->getUId() != 0; }, 10));
    EXPECT_EQ(Models::user->getUId(), client()->uid);
    EXPECT_TRUE(ModelBaseInfo::_bDirty) << "the id reaches the save at the next tick";
    EXPECT_EQ(server->count("auth.signIn", 200), 1);
}

TEST_F(SignInTest, APlayerWithAnIdSendsNothing) {
    auto doc = std::make_unique<rapidjson::Document>();
    doc->CopyFrom(*newGame, doc->GetAllocator());
    (*doc)["user"]["uid"] = 4242;
    writeSave(mainPath(), *doc);
    ASSERT_TRUE(start());
    // There is no event to wait for when nothing should happen, so a number of frames gives an
    // unwanted request the time to show up.
    engine::test::runFrames(30);
    EXPECT_EQ(Models::user->getUId(), 4242);
    EXPECT_TRUE(server->served().empty());
}

TEST_F(SignInTest, TheReplyNeverGoesToAVisitedPlayer) {
    ASSERT_TRUE(start());
    // Set after the start-up but before frames are pumped, so the reply comes in while a visit is
    // on.
    Models::isVisiting = true;
    ASSERT_TRUE(engine::test::pumpUntil([&] { return server->count("auth.signIn", 200) == 1; }, 10));
    // The count above shows that the server has answered, not that the client has handled the
    // answer; these frames let it do so.
    engine::test::runFrames(5);
    EXPECT_EQ(Models::user->getUId(), 0);
}

// Both local files unreadable, the account's save on the server: the player is told, then
// offered the server's save; taken, it is stored at once; declined, the new game goes on and may
// be uploaded; with nothing on the server there is nothing to offer.
TEST_F(SignInTest, ANewGameInPlaceOfAnUnreadableSaveOffersTheServersSave) {
    struct Case {
        const char* name;
        bool onServer;
        // Must be false where onServer is false: no offer appears then, and the checks at the end
        // look at accept alone.
        bool accept;
    };
    const Case cases[] = {{"restored", true, true}, {"declined", true, false}, {"nothing on the server", false, false}};
    const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en";
    engine::Files::instance().setSearchPaths({dir, res, res + "/ui"});
    BoxController box;
    Controllers::box = &box;
    GameView* view = GameView::getInstance();
    constexpr long kServerGold = 987654;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->removeAllBox();
        // Each case is a device of its own, and so an account of its own.
        PlatFormInfo::getInstance()->setInfo("other_id", std::string("device-") + c.name);
        client()->signOut(nullptr);
        client()->uid = 0;
        // The server lives through all cases, so its count keeps growing. Before the three cases
        // it is 0, 1 and 2, and the differences expected below are 1, 1 and 0.
        const int uploadsBefore = server->count("user.uploadSave", 200);
        // The same device uploaded a game with much gold before its files were damaged.
        if (c.onServer) {
            // 0 means no reply yet, 1 success and -1 any other status, so a refusal ends the wait
            // at once instead of using up the limit.
            int uploaded = 0;
            rapidjson::Document none(rapidjson::kObjectType);
            client()->send("auth.signIn", none,
                           [&](int status, rapidjson::Document*) { uploaded = status == 200 ? 1 : -1; });
            ASSERT_TRUE(engine::test::pumpUntil([&] { return uploaded != 0; }, 10));
            auto old = std::make_unique<rapidjson::Document>();
            old->CopyFrom(*newGame, old->GetAllocator());
            auto& resources = (*old)["user"]["resources"];
            // AddMember does not replace an existing name. Without the removal there would be two
            // "2001" members, and a lookup would find the old amount first.
            resources.RemoveMember("2001");
            resources.AddMember("2001", kServerGold, old->GetAllocator());
            rapidjson::Document request(rapidjson::kObjectType);
            auto& a = request.GetAllocator();
            rapidjson::Value snapshot(rapidjson::kObjectType);
            snapshot.AddMember("score", 4, a).AddMember("profile", rapidjson::Value(rapidjson::kObjectType), a);
            request.AddMember("snapshot", snapshot, a);
            const std::string text = JsonLoader::jsonToStr(*old);
            request.AddMember("saveStr", rapidjson::Value(text.c_str(), a), a);
            // The sign-in left this at 1, which would end the next wait before the upload was
            // answered.
            uploaded = 0;
            client()->send("user.uploadSave", request,
                           [&](int status, rapidjson::Document*) { uploaded = status == 200 ? 1 : -1; });
            ASSERT_TRUE(engine::test::pumpUntil([&] { return uploaded != 0; }, 10));
            ASSERT_EQ(uploaded, 1);
        }
        // Both files have to be damaged, or the start-up could fall back on the readable one.
        for (const std::string& path : {mainPath(), backupPath()}) savetest::writeFile(path, "damaged " + path);

        // A new controller for each case, so getLoadedFrom cannot report the source of an earlier
        // one. The name hides the fixture's start().
        SaveController start;
        int result = -1;
        start.init([&](int r) { result = r; });
        EXPECT_EQ(result, -1) << "the start-up waits for the player";
        auto* notice = dynamic_cast<ConfirmBoxView*>(view->getTopBox());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->getTextLabel()->text(), cfgAt(Configures::infos, InfoKey(SaveController::kKeptAsideText)));
        notice->onOkClick(nullptr);
        if (c.onServer) {
            const std::string& offerText = cfgAt(Configures::infos, InfoKey(SaveController::kRestoreOfferText));
            // By its text: a new box can take the closed one's address.
            ASSERT_TRUE(engine::test::pumpUntil(
                [&] {
                auto* top = dynamic_cast<ConfirmBoxView*>(view->getTopBox());
                return top && top->getTextLabel()->text() == offerText;
                },
                10));
            auto* offer = dynamic_cast<ConfirmBoxView*>(view->getTopBox());
            // Closing the notice is not enough to finish: the start-up also waits for the answer
            // to the offer.
            EXPECT_EQ(result, -1);
            if (c.accept) offer->onOkClick(nullptr);
            else offer->onCancelClick(nullptr);
        }
        ASSERT_TRUE(engine::test::pumpUntil([&] { return result != -1; }, 10));
        EXPECT_EQ(result, 0);
        // This state is static and would carry over into the next case if either answer left it
        // set.
        EXPECT_FALSE(SaveController::restoreChoicePending());
        const long gold = Models::user->getResourceCount(ResourceId_Gold);
        if (c.accept) {
            EXPECT_EQ(gold, kServerGold);
            EXPECT_EQ(start.getLoadedFrom(), SaveController::kServerSave);
            // Read back from the file rather than the models, with no frame run since the result
            // came, so a later periodic save cannot be what wrote it.
            auto stored = SaveStorage::read(mainPath());
            ASSERT_TRUE(stored) << "stored at once";
            EXPECT_EQ((*stored)["user"]["resources"]["2001"].GetInt64(), kServerGold);
        } else {
            EXPECT_NE(gold, kServerGold);
            EXPECT_EQ(start.getLoadedFrom(), SaveController::kNewGameSave);
        }
        EXPECT_EQ(server->count("user.uploadSave", 200) - uploadsBefore, c.onServer ? 1 : 0)
            << "the new game uploaded nothing";
        EXPECT_TRUE(exists(mainPath() + ".bad")) << "the damaged files are kept";
        Models::clear();
        // Without this the next case could find the ".bad" file of this one and pass its check
        // wrongly. Removing a name that does not exist is no error.
        for (const char* name : {"qv.t1", "qv.t2", "qv.t1.bad", "qv.t2.bad"}) std::filesystem::remove(dir + name);
    }
    view->removeAllBox();
    // box is a local of this test, and the global pointer would outlive it.
    Controllers::box = nullptr;
}

}  // namespace
