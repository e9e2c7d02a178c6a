#include "SaveFixture.h"

#include "engine/TestHooks.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/PlatFormInfo.h"
#include "netkit/WeakClient.h"
#include "tests/netkit/RealServer.h"

namespace {

// The start-up step against the project's game server, in this process.
class SignInTest : public SaveFixture {
protected:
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
        modules.PushBack("auth", a);
        release.AddMember(rapidjson::Value(server->url().c_str(), a), modules, a);
        table.AddMember("release", release, a);
        bool written = false;
        JsonLoader::store(table, dir + "config_service.json", &written);
        ASSERT_TRUE(written);
        ASSERT_EQ(client()->init(dir + "config_service.json"), 0);
    }
    void TearDown() override {
        client()->reset();
        engine::test::runFrames(1);
        server.reset();
        client()->uid = 0;
        SaveFixture::TearDown();
    }
    static WeakClient* client() { return WeakClient::getInstance(); }
    bool start() {
        int result = -1;
        save.init([&](int r) { result = r; });
        return result == 0;
    }

    std::unique_ptr<netkit_test::RealServer> server;
    SaveController save;
};

TEST_F(SignInTest, ANewPlayerGetsTheServerIdAndTheSaveIsMarked)
{
    ASSERT_TRUE(start());
    ModelBaseInfo::_bDirty = false;
    ASSERT_TRUE(engine::test::pumpUntil([] { return Models::user->getUId() != 0; }, 10));
    EXPECT_EQ(Models::user->getUId(), client()->uid);
    EXPECT_TRUE(ModelBaseInfo::_bDirty) << "the id reaches the save at the next tick";
    EXPECT_EQ(server->count("auth.signIn", 200), 1);
}

TEST_F(SignInTest, APlayerWithAnIdSendsNothing)
{
    auto doc = std::make_unique<rapidjson::Document>();
    doc->CopyFrom(*newGame, doc->GetAllocator());
    (*doc)["user"]["uid"] = 4242;
    writeSave(mainPath(), *doc);
    ASSERT_TRUE(start());
    engine::test::runFrames(30);
    EXPECT_EQ(Models::user->getUId(), 4242);
    EXPECT_TRUE(server->served().empty());
}

TEST_F(SignInTest, TheReplyNeverGoesToAVisitedPlayer)
{
    ASSERT_TRUE(start());
    Models::isVisiting = true;
    ASSERT_TRUE(engine::test::pumpUntil([&] { return server->count("auth.signIn", 200) == 1; }, 10));
    engine::test::runFrames(5);
    EXPECT_EQ(Models::user->getUId(), 0);
}

}  // namespace
