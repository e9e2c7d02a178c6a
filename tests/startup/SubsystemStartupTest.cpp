/*
 * Runs real start-up steps in controlled surroundings: a loopback game server, the project's data
 * set or tables made up by a test, and a writable folder of the test's own. The tests cover the
 * compensation fetch, steps that hold back their report, logout and the restart after it, the
 * tutorial's observers across loads, and the version check on saves. A step reports through a
 * call-back, so a result still at -1 means that it has not reported. Clients, tables and models
 * are global, so fixtures and tests reset them around their work.
 */
#include "GameFixture.h"

#include "../netkit/FakeGameServer.h"

#include "config/AchievementCfg.h"
#include "config/Configures.h"
#include "tests/tower/GameData.h"
#include "engine/Director.h"
#include "engine/TestHooks.h"
#include "config/SystemCfg.h"
#include "kit/Pay.h"
#include "framework/BoxController.h"
#include "framework/NotificationManager.h"
#include "framework/SceneController.h"
#include "framework/SceneViewBase.h"
#include "player/Models.h"
#include "player/SaveController.h"
#include "player/UIController.h"
#include "progress/GuideController.h"
#include "progress/GuideInfo.h"
#include "progress/views/GuideViewBase.h"
#include "social/SocialController.h"
#include "tower/TowerStatus.h"
#include "tower/UserBuildingSceneView.h"

#include <gmock/gmock.h>

#include <optional>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Only the social controller is made here, without running the chain. WeakClient is a singleton,
// so its state and its server table are reset both before and after a test, or one test's server
// would be known to the next.
class CompensationTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        WeakClient::getInstance()->reset();
        WeakClient::getInstance()->clearServerTable();
        social = controllers.create(Controllers::social);
    }
    void TearDown() override {
        controllers.clear();
        WeakClient::getInstance()->reset();
        WeakClient::getInstance()->clearServerTable();
        GameFixture::TearDown();
    }

    // Gives the client a table that names the fake server for two modules, in the form {"release":
    // {url: ["auth", "compensate"]}}. The url comes from the running server, so a test makes the
    // server first and then calls this.
    void pointAt(const netkit_test::FakeGameServer& server) {
        rapidjson::Document doc(rapidjson::kObjectType);
        auto& a = doc.GetAllocator();
        rapidjson::Value modules(rapidjson::kArrayType);
        modules.PushBack("auth", a).PushBack("compensate", a);
        rapidjson::Value release(rapidjson::kObjectType);
        // The url is copied into the document's allocator, so the document does not depend on the
        // server's string. AddMember moves modules into release and leaves the local value null,
        // so it cannot be used again afterwards.
        release.AddMember(rapidjson::Value(server.url().c_str(), a), modules, a);
        doc.AddMember("release", release, a);
        const std::string path = (dir / "writable" / "config_service.json").string();
        bool written = false;
        JsonLoader::store(doc, path, &written);
        ASSERT_TRUE(written);
        WeakClient::getInstance()->signOut(nullptr);  // no token left from an earlier test
        WeakClient::getInstance()->init(path);
    }

    // What the chain's end grants of the server's answer.
    void compensate() {
        int calls = 0;
        // The call-back owns the raw pointers it receives. grantableOf only picks from them, so
        // the whole list is deleted below, refused rewards included. A reward of type 0, cfgid
        // 2001 and count 500 is noted as "0:2001x500".
        social->getCompensate([&](std::vector<RewardCfg*>& rewards) {
            ++calls;
            for (const RewardCfg* r : SocialController::grantableOf(rewards))
                granted.push_back(std::to_string(r->type) + ":" + std::to_string(r->cfgid) + "x" +
                                  std::to_string(r->count));
            for (RewardCfg* r : rewards) delete r;
        });
        // Pumps the engine until the first call-back, for 5 seconds at most; after a timeout
        // callbacks stays 0 and the test's own check fails.
        engine::test::pumpUntil([&] { return calls > 0; }, 5);
        callbacks = calls;
    }

    SocialController* social = nullptr;
    std::vector<std::string> granted;
    int callbacks = 0;
};

TEST_F(CompensationTest, GoodRewardsAreGrantedAndBadOnesSkipped) {
    netkit_test::FakeGameServer server([](const rapidjson::Document&, const std::string& action, int index) {
        // Of the eight entries only the first and the last are good. The six between them fail in
        // different ways: an id that does not go with its type, a count of 0, a count beyond the
        // 32-bit range, two ids the tables do not know, and a string where an object belongs.
        if (action == "compensate.getCompensate")
            return std::string(R"({"__state":200,"value":[)"
                               R"({"type":0,"cfgid":2001,"count":500},)"
                               R"({"type":1,"cfgid":2001,"count":5},)"
                               R"({"type":0,"cfgid":2001,"count":0},)"
                               R"({"type":4,"cfgid":3001,"count":1000000000000},)"
                               R"({"type":0,"cfgid":987654,"count":3},)"
                               R"({"type":2,"cfgid":424242,"count":1},)"
                               R"("junk",)"
                               R"({"type":4,"cfgid":6001,"count":2}]})");
        return netkit_test::FakeGameServer::defaultReply(action, index);
    });
    pointAt(server);
    engine::test::LogCapture log;
    compensate();
    EXPECT_EQ(callbacks, 1);
    EXPECT_THAT(granted, ElementsAre("0:2001x500", "4:6001x2"));
    // The client signs in by itself before its first module call, so one getCompensate shows up as
    // two actions on the server.
    EXPECT_THAT(server.actions(), ElementsAre("auth.signIn", "compensate.getCompensate"));
    int skipped = 0;
    for (const auto& line : log.lines()) skipped += line.text.find("compensation skipped") != std::string::npos;
    EXPECT_EQ(skipped, 6);
}

TEST_F(CompensationTest, AnEmptyOrFailedAnswerCallsNothing) {
    // The three answers are an empty list, no list at all, and an error state whose list holds a
    // reward that would be good under state 200. The state must therefore be looked at before the
    // list.
    for (const char* reply : {R"({"__state":200,"value":[]})", R"({"__state":200})",
                              R"({"__state":500,"value":[{"type":0,"cfgid":2001,"count":1}]})"}) {
        std::string body = reply;
        netkit_test::FakeGameServer server([body](const rapidjson::Document&, const std::string& action, int index) {
            if (action == "compensate.getCompensate") return body;
            return netkit_test::FakeGameServer::defaultReply(action, index);
        });
        // Each round runs a new server, so the client has to forget the previous one before
        // pointAt names the next.
        WeakClient::getInstance()->reset();
        WeakClient::getInstance()->clearServerTable();
        pointAt(server);
        int calls = 0;
        social->getCompensate([&](std::vector<RewardCfg*>&) { ++calls; });
        // Tells whether the request has reached the server. Without waiting for it, zero
        // call-backs could merely mean that nothing had been asked yet.
        auto asked = [&] {
            const auto actions = server.actions();
            return std::find(actions.begin(), actions.end(), "compensate.getCompensate") != actions.end();
        };
        ASSERT_TRUE(engine::test::pumpUntil(asked, 5));
        // The reply follows on the loopback within moments; give it that long to (not) call back.
        engine::test::pumpUntil([&] { return calls > 0; }, 0.3);
        EXPECT_EQ(calls, 0) << body;
    }
    EXPECT_TRUE(granted.empty());
}

// --- the steps that wait ------------------------------------------------------------------------

class WaitingStepsTest : public GameFixture {};

TEST_F(WaitingStepsTest, TheOwnTowerReportsLoadedOnceItsResourcesAreIn) {
    auto* tower = UserBuildingSceneView::create();
    // The tower is not handed to GameView, so the test keeps its own reference to it while the
    // frames run.
    engine::Retained<UserBuildingSceneView> hold(tower);
    int loaded = 0;
    tower->onEnterScene();
    // Setting the call-back after onEnterScene is early enough, because loading does not start
    // before the next frame.
    tower->setLoadedCB([&] { ++loaded; });
    EXPECT_THAT(tower->getPlaylist(), ElementsAre(std::string("bg_1"), std::string("bg_2")));
    EXPECT_EQ(loaded, 0) << "the resources load from the next frame on";
    // Resources that cannot be read are skipped: the tower still reports, once.
    EXPECT_TRUE(engine::test::pumpUntil([&] { return loaded > 0; }, 5));
    engine::test::runFrames(3);
    EXPECT_EQ(loaded, 1);
    tower->onExitScene();
}

TEST_F(WaitingStepsTest, GuideStepWaitsForTheOwnTowerToLoad) {
    GameView::registerScene(GameView::SCENE_USER_BUILDING, [] { return UserBuildingSceneView::create(); });
    // The guide step loads the main scene through the scene controller, which switches on the next
    // frame. The report therefore needs two things in turn: a frame that makes the tower current,
    // then its loaded signal.
    controllers.create(Controllers::scene);
    GuideController guide;
    int result = -1;
    guide.init([&](int r) { result = r; });
    EXPECT_EQ(result, -1) << "not before the tower is in";
    engine::test::runFrames(1);
    EXPECT_EQ(GameView::getInstance()->getCurSceneType(), GameView::SCENE_USER_BUILDING);
    ASSERT_NE(GameView::getInstance()->getCurScene(), nullptr);
    EXPECT_EQ(result, -1);
    GameView::getInstance()->getCurScene()->onLoadComplete();  // whichever class the process registered first
    EXPECT_EQ(result, 0);
}

TEST_F(WaitingStepsTest, SaveStepReadsTheNewGameSaveOrRefusesForEver) {
    {
        const auto data = std::filesystem::path(WARELOFT_FIXTURES).parent_path().parent_path().parent_path() / "data" /
                          "res" / "img_en";
        engine::Files::instance().setSearchPaths({"", data.string(), (data / "ui").string()});
        BoxController box;
        // The save step finds the box controller through this global pointer. It is cleared right
        // after init because it points to a local object.
        Controllers::box = &box;
        SaveController save;
        int result = -1;
        save.init([&](int r) { result = r; });
        Controllers::box = nullptr;
        EXPECT_EQ(result, -1) << "nothing readable: never ready";
        EXPECT_EQ(GameView::getInstance()->getBoxList().size(), 1u) << "the notice is shown";
        EXPECT_FALSE(engine::Director::instance().hasEnded()) << "the application ends only with the notice's OK";
        // Takes the notice down while the save and box controllers behind it still exist.
        GameView::getInstance()->removeAllBox();
    }
    {
        SaveController save;
        int result = -1;
        // Without a box controller there is no notice to wait for: the application ends at once.
        save.init([&](int r) { result = r; });
        EXPECT_EQ(result, -1);
        // The director had not ended after the first block, so the end seen here comes from this
        // second attempt.
        EXPECT_TRUE(engine::Director::instance().hasEnded());
    }
}

TEST_F(WaitingStepsTest, SaveStepTakesTheLocalSaveFirst) {
    rapidjson::Document doc(rapidjson::kObjectType);
    doc.AddMember("version", 3, doc.GetAllocator());
    bool written = false;
    JsonLoader::store(doc, engine::Files::instance().writablePath() + "qv.t2", &written);
    ASSERT_TRUE(written);
    SaveController save;
    int result = -1;
    save.init([&](int r) { result = r; });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(save.getLoadedFrom(), engine::Files::instance().writablePath() + "qv.t2");
}

TEST(UIControllerTest, BackItemTellsJava) {
    auto java = std::make_shared<engine::InProcessJavaPeer>();
    engine::JavaPeer::install(java);
    NativeInvoker::getInstance()->reset();
    UIController ui;
    // Item 5 is not the back item and must send nothing. The list below therefore holds exactly
    // one message, compared as text with its spaces.
    ui.clickItem(5);
    ui.clickItem(UIController::kBackItem);
    EXPECT_THAT(java->texts(engine::InProcessJavaPeer::Kind::Async),
                ElementsAre(R"({"eventName":"backClick","state":0, "data":{}, "invokeId":0})"));
    // There is no fixture to clean up here, so the test takes its own Java side out again.
    engine::JavaPeer::install(nullptr);
}

}  // namespace

namespace {

class LogoutTest : public GameFixture {};

TEST_F(LogoutTest, LogoutClearsControllersAndModelsAndTheChainStartsAgain) {
    fillRecording({Controllers::SOCIAL});
    Controllers::factories()[Controllers::SOCIAL] = []() -> std::unique_ptr<ControllerBase> {
        auto made = std::make_unique<SocialController>();
        Controllers::social = made.get();
        return made;
    };
    // The social step loads the tables; unreadable ones would end the game, so it reads the data set.
    Configures::setDocumentSource(gamedata::dataSetSource());
    Controllers::init();
    ASSERT_TRUE(Controllers::isReady());
    ASSERT_FALSE(engine::Director::instance().hasEnded());
    ASSERT_NE(Controllers::social, nullptr);
    TimerManager::getInstance()->init();
    int fired = 0;
    // A repeating timer started before the logout shows whether old timers survive it; fired must
    // stay 0 to the end.
    TimerManager::getInstance()->alloc([&](void*) { ++fired; }, 0.1f, 0, TimerManager::REPEAT_FOREVER);

    auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    ASSERT_TRUE(save && Models::init(*save));

    RecordingController::log.clear();
    // The controller this is called on is deleted during the call, so Controllers::social cannot
    // be used again until the new chain has filled it.
    Controllers::social->letUserLogout();
    for (int i = 0; i < Controllers::COUNT; ++i)
        EXPECT_EQ(Controllers::get(static_cast<Controllers::Slot>(i)), nullptr);
    EXPECT_EQ(Controllers::social, nullptr);
    EXPECT_EQ(Models::user, nullptr);
    EXPECT_EQ(GameView::getInstance()->getCurScene(), nullptr);

    // The restart is delayed: after 0.25 seconds the slots are still empty, and by 0.35 seconds
    // the new chain has run. A timer of 0.1 seconds would have fired before the first of these
    // checks.
    engine::test::runFor(0.25);
    EXPECT_EQ(Controllers::get(Controllers::ADS), nullptr) << "empty until the restart";
    EXPECT_EQ(fired, 0) << "every timer was stopped";
    engine::test::runFor(0.1);
    EXPECT_NE(Controllers::get(Controllers::ADS), nullptr);
    EXPECT_NE(Controllers::social, nullptr);
    EXPECT_EQ(std::count(RecordingController::log.begin(), RecordingController::log.end(), "init resident"), 1)
        << "the new chain runs once";
    EXPECT_EQ(fired, 0);
    // The manager is running again while fired is still 0, so the old timers were dropped and not
    // merely paused.
    EXPECT_EQ(TimerManager::getInstance()->getState(), TimerManager::STATE_RUNNING);
    Configures::clear();
    Configures::setDocumentSource({});
}

// The social step reads the price table of the payment service's channel; a channel the table
// lacks offers no packs at all, never another channel's.
TEST_F(LogoutTest, StartUpReadsThePriceTableOfThePaymentChannel) {
    const std::string charge = R"({"dev": {"diamond": {"1": {"id": 1, "code": "dev.1"}}},
        "": {"diamond": {"2": {"id": 2, "code": "blank.2"}}},
        "google": {"diamond": {"3": {"id": 3, "code": "google.3"}}, "novice": {"id": 9}}})";
    struct Case {
        std::optional<std::string> channel;
        std::vector<std::string> codes;
    };
    // google yields only its own google.3 and is the one channel with a novice entry; huawei is
    // not in the table and must yield an empty list.
    const Case cases[] = {{"google", {"google.3"}}, {"dev", {"dev.1"}}, {"", {"blank.2"}}, {"huawei", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel ? "\"" + *c.channel + "\"" : "no answer");
        resetGame();
        Configures::clear();
        // The price table is picked while the chain runs, by the channel that Java names. The old
        // payment service goes first and the new answer is set before init, or the channel of an
        // earlier case could be used.
        Pay::resetInstance();
        NativeInvoker::getInstance()->reset();
        java->setSyncAnswer("payChannelName", c.channel);
        fillRecording({Controllers::SOCIAL});
        Controllers::factories()[Controllers::SOCIAL] = []() -> std::unique_ptr<ControllerBase> {
            auto made = std::make_unique<SocialController>();
            Controllers::social = made.get();
            return made;
        };
        // Replaces only the charge table; other names go to the data set, because the social step
        // loads those tables too. The lambda refers to charge, so the source must be removed
        // before the test returns.
        Configures::setDocumentSource([&charge](const std::string& name) {
            if (name == "configures/config_charge.json") return gamedata::parse(charge);
            return gamedata::dataSetSource()(name);
        });
        Controllers::init();
        ASSERT_TRUE(Controllers::isReady());
        ASSERT_NE(Configures::iap, nullptr);
        std::vector<std::string> codes;
        for (const auto& [id, point] : Configures::iap->diamond) codes.push_back(point->code);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(Configures::iap->novice != nullptr, c.channel && *c.channel == "google");
    }
    Configures::clear();
    Configures::setDocumentSource({});
}

TEST_F(LogoutTest, UnreadableTablesEndTheGameWithAStatus) {
    fillRecording({Controllers::SOCIAL});
    Controllers::factories()[Controllers::SOCIAL] = []() -> std::unique_ptr<ControllerBase> {
        auto made = std::make_unique<SocialController>();
        Controllers::social = made.get();
        return made;
    };
    // A null document means a table that cannot be read. It is given for whatever name is asked,
    // so the social step fails on its tables and the game ends with status 1.
    Configures::setDocumentSource([](const std::string&) -> Configures::DocumentPtr { return nullptr; });
    engine::test::LogCapture capture;
    Controllers::init();
    EXPECT_TRUE(engine::Director::instance().hasEnded());
    EXPECT_EQ(engine::Director::instance().exitStatus(), 1);
    EXPECT_TRUE(capture.contains("configures/"));
    Configures::clear();
    Configures::setDocumentSource({});
}

}  // namespace

namespace {

// The tutorial's controller made by the start-up chain, on the project's tables and the tutorial's
// own model (the other controllers record).
class ModelLoadTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The tutorial's checks run at the next tick of the game's timers.
        TimerManager::getInstance()->init();
        // Builds the tutorial's model from the save's "guideStep" value, or from the tables when
        // the save has none. The unique_ptr frees the model if initialisation throws; release then
        // hands it to the caller.
        Models::registerMember<GuideInfo>("guideStep", Models::guide, [](const rapidjson::Value* v) {
            auto model = std::make_unique<GuideInfo>();
            if (v) model->initWithJson(*v);
            else model->initWithConfigure();
            return model.release();
        });
        Configures::setDocumentSource(gamedata::dataSetSource());
        Configures::initInfos();
        Configures::init();
    }
    void TearDown() override {
        // Takes things down from the users to what they use: first the tutorial's view and the
        // controllers, then the models, and the tables last.
        GuideViewBase::destroyInstance();
        resetGame();
        Models::clear();
        Models::unregisterMember("guideStep");
        Configures::clear();
        Configures::setDocumentSource({});
        GameFixture::TearDown();
    }
};

// A load drops every observer with the models it replaces; the tutorial the start-up made still
// hears the next sale and checks whether a sequence starts.
TEST_F(ModelLoadTest, TheTutorialStillHearsASaleAfterALoad) {
    fillRecording({Controllers::GUIDE});
    Controllers::factories()[Controllers::GUIDE] = []() -> std::unique_ptr<ControllerBase> {
        auto made = std::make_unique<GuideController>();
        Controllers::guide = made.get();
        return made;
    };
    auto first = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    ASSERT_TRUE(first && Models::init(*first));
    Controllers::init();
    ASSERT_NE(Controllers::guide, nullptr);

    SaveController save;
    // Loads twice, since a subscription renewed only the first time would pass round one and be
    // lost in round two.
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        ASSERT_TRUE(doc && save.loadModels(*doc, 0));
        ASSERT_NE(Models::guide, nullptr);
        // This can bring on a check of its own. Two frames let it run, and the ASSERT below makes
        // sure that none is left, so the flag seen after the post comes from the sale.
        Controllers::guide->mainSceneLoaded();
        engine::test::runFrames(2);
        ASSERT_FALSE(GuideController::isCheckPending());
        // Whatever the check started is set aside: the sale's check is the one looked for.
        if (Models::guide->getExecuting()) Models::guide->removeExecutingStep();
        ShopStatus sold = ShopStatus_SellFinished;
        NotificationManager::getInstance()->getImpl(sold)->post(sold, nullptr);
        EXPECT_TRUE(GuideController::isCheckPending()) << "the sale reached the tutorial";
        engine::test::runFrames(1);
    }
}

class SaveVersionTest : public GameFixture {};

TEST_F(SaveVersionTest, ASaveNewerThanTheProgramIsRefusedWithoutFallingBack) {
    SystemCfg system;
    // The program's save version is 103 here. qv.t1 at 104 is newer and refused; qv.t2 at 101
    // would be acceptable, and the empty getLoadedFrom shows that it was not taken instead.
    system.saveVersion = 103;
    auto* saved = Configures::system;
    // Configures::system now points to a local object, so the saved pointer must be put back
    // before the test returns.
    Configures::system = &system;
    auto write = [](const std::string& name, int version) {
        rapidjson::Document doc(rapidjson::kObjectType);
        doc.AddMember("version", version, doc.GetAllocator());
        bool written = false;
        JsonLoader::store(doc, engine::Files::instance().writablePath() + name, &written);
        ASSERT_TRUE(written);
    };
    write("qv.t1", 104);
    write("qv.t2", 101);
    SaveController save;
    int result = -1;
    save.init([&](int r) { result = r; });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(engine::Director::instance().hasEnded()) << "no box controller here: the notice's OK at once";
    EXPECT_EQ(save.getLoadedFrom(), "");

    rapidjson::Document noVersion(rapidjson::kObjectType);
    EXPECT_EQ(SaveController::saveVersion(noVersion), 100);
    // Read as a number, "104" would be newer than 103. Counted as 100 it is not, so a version
    // stored as text does not lead to a refusal.
    noVersion.AddMember("version", "104", noVersion.GetAllocator());
    EXPECT_FALSE(SaveController::isNewerThanProgram(noVersion)) << "a version that is not an integer counts as 100";
    Configures::system = saved;
}

}  // namespace
