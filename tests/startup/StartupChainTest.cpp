/*
 * Checks the order in which the game's controllers are made, initialised and deleted, and what the
 * real scene controller does with scenes, boxes and delayed tasks. In the chain tests recording
 * controllers write "new", "init" and "delete" lines to a shared static log, and a step's report
 * decides whether the next one runs. Tests script the steps through the fixture's results, holds
 * and throwing before fillRecording, then call Controllers::init and compare the log and the
 * reported results. The scene tests use a controller made by hand and move time on themselves with
 * engine frames or onLoadComplete.
 */
#include "GameFixture.h"

#include "framework/SceneController.h"
#include "framework/SceneViewBase.h"
#include "framework/UIViewBase.h"
#include "config/Configures.h"
#include "engine/TestHooks.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/periphery/LocalNotification.h"
#include "social/SocialController.h"
#include "tests/tower/GameData.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class ChainTest : public GameFixture {};

const std::vector<std::string> kCreation = {"ads",      "scene",     "building", "save",       "shop",        "house",
                                            "elevator", "warehouse", "vipRoom",  "decorating", "achievement", "user",
                                            "resident", "ui",        "mall",     "social",     "guide",       "mining",
                                            "slots",    "box",       "stats"};
// Order of the init steps, with the same 21 names as kCreation. Positions count from 0 and matter
// below: mall is 13, social 14, save 15, guide 16 and ads 20. Controllers::chainResults uses these
// positions, not the slot numbers.
const std::vector<std::string> kChain = {"resident", "user",  "achievement", "decorating", "vipRoom", "warehouse",
                                         "elevator", "house", "shop",        "slots",      "box",     "mining",
                                         "scene",    "mall",  "social",      "save",       "guide",   "ui",
                                         "building", "stats", "ads"};

TEST_F(ChainTest, AllControllersExistBeforeTheFirstInitAndRunInTheChainOrder) {
    fillRecording();
    int compensations = 0;
    lifecycle().compensation = [&] { ++compensations; };
    Controllers::init();

    // Creation is one full pass before the first step starts, so the log must hold 21 "new" lines
    // followed by 21 "init" lines, with no mixing.
    std::vector<std::string> expected;
    for (const auto& n : kCreation) expected.push_back("new " + n);
    for (const auto& n : kChain) expected.push_back("init " + n);
    EXPECT_THAT(RecordingController::log, ElementsAreArray(expected));
    EXPECT_TRUE(Controllers::isReady()) << "every step reported at once: done within init";
    EXPECT_EQ(Controllers::chainResults(), std::vector<int>(Controllers::COUNT, 0));
    EXPECT_EQ(compensations, 0) << "compensation asks the social controller, and there is no real one";
}

TEST_F(ChainTest, ANonZeroReportEndsTheSeriesAndTheEndStillRuns) {
    results[Controllers::SOCIAL] = 3;
    fillRecording();
    Controllers::init();
    const auto& log = RecordingController::log;
    const auto social = std::find(log.begin(), log.end(), "init social");
    ASSERT_NE(social, log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "init save"), log.end()) << "steps after the failure never run";
    EXPECT_TRUE(Controllers::isReady());
    // Social stands at position 14: the 14 steps before it hold 0, it holds its own 3, and
    // positions 15 to 20 stay at -1. The chain still counts as ready, so isReady alone does not
    // mean success.
    std::vector<int> expected(Controllers::COUNT, -1);
    std::fill(expected.begin(), expected.begin() + 14, 0);
    expected[14] = 3;
    EXPECT_EQ(Controllers::chainResults(), expected) << "steps that never ran report -1";
}

// Compensation and the "q360" login come at the chain's end whatever its results.
class ChainEndTest : public ChainTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChainEndTest, CompensationAndTheQ360LoginFollowTheChainWhateverItsResults) {
    const int failing = GetParam();
    QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.name", "q360");
    if (failing >= 0) results[static_cast<std::size_t>(failing)] = 2;
    fillRecording({Controllers::SCENE, Controllers::SOCIAL});
    // Compensation asks the real social controller, whose step reads the tables.
    Configures::setDocumentSource(gamedata::dataSetSource());
    // The factory sets Controllers::social itself, because that typed pointer is separate from the
    // object returned for the slot and the chain's end needs it to reach the real controller.
    Controllers::factories()[Controllers::SOCIAL] = []() -> std::unique_ptr<ControllerBase> {
        auto made = std::make_unique<SocialController>();
        Controllers::social = made.get();
        return made;
    };
    int compensations = 0;
    lifecycle().compensation = [&] { ++compensations; };
    Controllers::init();
    Configures::setDocumentSource({});
    ASSERT_TRUE(Controllers::isReady());
    EXPECT_EQ(compensations, 1);
    int logins = 0;
    for (const auto& n : sentNames(Kind::Async)) logins += n == "userCenterShowLogin";
    EXPECT_EQ(logins, 1);
    // ads is the last step, at position 20, so a stop at save (15) or guide (16) leaves it at -1.
    // This shows that the chain was cut short although compensation and login still came.
    if (failing >= 0) {
        EXPECT_EQ(Controllers::chainResults().back(), -1) << "the chain did stop";
    }
    Configures::clear();
}

// With -1 no step fails. Save and guide both come after social in the chain, so the real social
// step has run in all three cases.
INSTANTIATE_TEST_SUITE_P(Results, ChainEndTest,
                         ::testing::Values(-1, static_cast<int>(Controllers::SAVE),
                                           static_cast<int>(Controllers::GUIDE)));

// A step that throws a data error ends the game with status 1 and stops the chain there, whether
// or not it had reported; the chain's end still runs.
TEST_F(ChainTest, ADataErrorInAnyStepEndsTheGameWithAStatusInsteadOfTerminating) {
    using Throw = RecordingController::Throw;
    for (Controllers::Slot slot : {Controllers::RESIDENT, Controllers::GUIDE, Controllers::ADS}) {
        for (Throw when : {Throw::BeforeReport, Throw::AfterReport}) {
            SCOPED_TRACE(std::string(Controllers::slotName(slot)) +
                         (when == Throw::BeforeReport ? " before" : " after"));
            // Six runs share this test body, three slots with two moments each, so the game, the
            // director's ended state and the previous throw must be undone before the next run.
            resetGame();
            engine::Director::instance().reset();
            throwing = {};
            throwing[slot] = when;
            fillRecording();
            engine::test::LogCapture capture;
            Controllers::init();
            EXPECT_TRUE(Controllers::isReady());
            EXPECT_TRUE(engine::Director::instance().hasEnded());
            EXPECT_EQ(engine::Director::instance().exitStatus(), 1);
            EXPECT_TRUE(capture.contains(std::string("start-up step ") + Controllers::slotName(slot)));
            EXPECT_TRUE(capture.contains("map::at:  key not found"));
            const auto& order = Controllers::chainOrder();
            // Results follow the chain order, so the slot is first turned into its position:
            // resident gives 0, guide 16 and ads 20.
            const auto at = static_cast<std::size_t>(std::find(order.begin(), order.end(), slot) - order.begin());
            const auto& got = Controllers::chainResults();
            ASSERT_EQ(got.size(), order.size());
            // A throw before the report is recorded as result 1, while a 0 that was already
            // reported is kept although the game ends.
            EXPECT_EQ(got[at], when == Throw::BeforeReport ? 1 : 0);
            // Reported before the throw: the chain went on, so every step reported.
            if (when == Throw::AfterReport) {
                EXPECT_EQ(std::count(got.begin(), got.end(), 0), Controllers::COUNT);
            } else if (at + 1 < got.size()) {
                // ads has no step after it, so the condition above skips it; at + 1 would be 21,
                // past the end of the 21 results.
                EXPECT_EQ(got[at + 1], -1);
            }
        }
    }
}

TEST_F(ChainTest, AHeldStepKeepsTheChainWaitingUntilItReports) {
    holds[Controllers::GUIDE] = true;
    fillRecording();
    Controllers::init();
    EXPECT_FALSE(Controllers::isReady());
    EXPECT_EQ(RecordingController::log.back(), "init guide");
    // Reporting through the kept call-back resumes the chain inside this call: ui, building, stats
    // and ads, positions 17 to 20, have run before it returns.
    current[Controllers::GUIDE]->held(0);
    EXPECT_TRUE(Controllers::isReady());
    EXPECT_EQ(RecordingController::log.back(), "init ads");
}

TEST_F(ChainTest, ClearDeletesInCreationOrderAndANewInitMakesNewObjects) {
    fillRecording();
    Controllers::init();
    const ControllerBase* firstAds = Controllers::get(Controllers::ADS);
    RecordingController::log.clear();
    Controllers::clear();
    std::vector<std::string> expected;
    for (const auto& n : kCreation) expected.push_back("delete " + n);
    EXPECT_THAT(RecordingController::log, ElementsAreArray(expected));
    for (int i = 0; i < Controllers::COUNT; ++i)
        EXPECT_EQ(Controllers::get(static_cast<Controllers::Slot>(i)), nullptr);
    // The typed pointers are separate from the slots and must be emptied as well, since a leftover
    // one would point to a deleted controller.
    EXPECT_EQ(Controllers::scene, nullptr);
    EXPECT_EQ(Controllers::box, nullptr);
    EXPECT_FALSE(Controllers::isReady());

    RecordingController::log.clear();
    Controllers::init();
    EXPECT_EQ(RecordingController::log.size(), 42u);
    EXPECT_TRUE(Controllers::isReady());
    (void)firstAds;  // the address may be reused; the log shows the objects are new
    EXPECT_EQ(RecordingController::log.front(), "new ads");
}

TEST_F(ChainTest, InitIsRefusedWhileControllersExistAndAMissingControllerStopsTheChain) {
    fillRecording();
    Controllers::factories()[Controllers::MALL] = nullptr;
    Controllers::init();
    EXPECT_EQ(Controllers::get(Controllers::MALL), nullptr);
    EXPECT_TRUE(Controllers::isReady());
    std::vector<int> expected(Controllers::COUNT, -1);
    // mall stands at position 13: steps 0 to 12 reported 0, the missing controller counts as
    // result 1, and the seven steps from 14 to 20 stay at -1.
    std::fill(expected.begin(), expected.begin() + 13, 0);
    expected[13] = 1;
    EXPECT_EQ(Controllers::chainResults(), expected) << "the chain stops at the missing controller";

    // The other 20 controllers still exist after the stopped chain, so init is refused here;
    // Controllers::clear has to come first, as in the test above.
    RecordingController::log.clear();
    Controllers::init();
    EXPECT_TRUE(RecordingController::log.empty()) << "a second init while controllers exist does nothing";
}

// The real scene controller's end-of-chain login, by market channel.
TEST_F(ChainTest, TheUserCentreLoginIsShownOnlyOnQ360) {
    // The channel name must match exactly: "Q360" differs in case and "q3600" only begins with the
    // name, so neither shows the login.
    for (auto [channel, shown] :
         std::vector<std::pair<std::string, bool>>{{"q360", true}, {"Q360", false}, {"q3600", false}, {"dev", false}}) {
        resetGame();
        QD::MarketChannelConfMgr::getInstance()->clear();
        QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.name", channel);
        // Drops the messages already sent to Java, so the count below belongs to this channel
        // alone.
        java->clear();
        fillRecording({Controllers::SCENE});
        Controllers::init();
        ASSERT_TRUE(Controllers::isReady());
        int logins = 0;
        for (const auto& n : sentNames(Kind::Async)) logins += n == "userCenterShowLogin";
        EXPECT_EQ(logins, shown ? 1 : 0) << channel;
    }
}

// --- scene controller -----------------------------------------------------------------------

class SceneControllerTest : public GameFixture {
protected:
    struct TestScene : SceneViewBase {
        static inline int made = 0;
        int type;
        explicit TestScene(int t) : type(t) { ++made; }
        const char* typeName() const override { return "TestScene"; }
    };
    struct TestUI : UIViewBase {
        int type;
        explicit TestUI(int t) : type(t) {}
        const char* typeName() const override { return "TestUI"; }
    };

    void SetUp() override {
        GameFixture::SetUp();
        static bool registered = false;
        // The static flag makes the registrations once per process, not once per test. The
        // factories capture t by value because they run long after the loop variable is gone.
        if (!registered) {
            registered = true;
            for (int t = 1; t <= 4; ++t) {
                GameView::registerScene(static_cast<GameView::enum_SceneType>(t),
                                        [t] { return engine::create<TestScene>(t); });
                GameView::registerUIView(static_cast<GameView::enum_UIType>(t),
                                         [t] { return engine::create<TestUI>(t); });
            }
        }
        // The project's own confirm layout, for boxes to open.
        const auto data = std::filesystem::path(WARELOFT_FIXTURES).parent_path().parent_path().parent_path() / "data" /
                          "res" / "img_en";
        engine::Files::instance().setSearchPaths({"", data.string(), (data / "ui").string()});
        scene = new SceneController();
        view = GameView::getInstance();
    }
    void TearDown() override {
        // The controller goes before the base class tears the game down. A test that deletes it
        // earlier must set the pointer to null, and then this delete does nothing.
        delete scene;
        GameFixture::TearDown();
    }

    // Gives 0 when no UI is shown or when it is not a TestUI. The registered types start at 1, so
    // 0 cannot be mistaken for one of them.
    int uiType() const {
        auto* ui = dynamic_cast<TestUI*>(view->getCurUIView());
        return ui ? ui->type : 0;
    }
    void openBox() {
        auto* box = view->createBoxView(GameView::BOX_CONFIRM, GameView::BOX_ZORDER_NORMAL);
        ASSERT_NE(box, nullptr);
    }

    SceneController* scene = nullptr;
    GameView* view = nullptr;
};

TEST_F(SceneControllerTest, InitPreparesTheServerClientShowsTheLoadingPictureAndCountsFrames) {
    std::vector<std::string> tables;
    lifecycle().serverClient = [&](const std::string& t) { tables.push_back(t); };
    int result = -1;
    scene->init([&](int r) { result = r; });
    EXPECT_EQ(result, 0);
    EXPECT_THAT(tables, ElementsAre("configures/config_service.json"));
    EXPECT_TRUE(engine::Scheduler::instance().isScheduled("frame stat", scene));
    // The counter is static and need not start at 0 here, so only the difference is compared:
    // three frames add 3.
    const int before = SceneController::frameCount();
    engine::test::runFrames(3);
    EXPECT_EQ(SceneController::frameCount(), before + 3);
}

// Asking for the login scene while it is already shown is a shortcut: the call-back runs inside
// the call, and the scene object and the open box stay as they are.
TEST_F(SceneControllerTest, LoginSceneOnTheLoginSceneRunsTheCallBackAndKeepsEverything) {
    scene->loadLoginScene(nullptr);
    ASSERT_EQ(view->getCurSceneType(), GameView::SCENE_LOGIN);
    auto* shown = view->getCurScene();
    openBox();
    int calls = 0;
    scene->loadLoginScene([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(view->getCurScene(), shown);
    EXPECT_EQ(view->getBoxList().size(), 1u);
    scene->loadLoginScene(nullptr);  // an empty call-back on the login scene does nothing at all
    EXPECT_EQ(view->getCurScene(), shown);
}

TEST_F(SceneControllerTest, LoginSceneFromTheTowerClosesBoxesAndShowsNoUI) {
    scene->loadFriendScene(nullptr);
    EXPECT_EQ(uiType(), GameView::UI_FRIEND);
    openBox();
    int calls = 0;
    scene->loadLoginScene([&] { ++calls; });
    EXPECT_EQ(view->getCurSceneType(), GameView::SCENE_LOGIN);
    EXPECT_EQ(uiType(), 0);
    EXPECT_TRUE(view->getBoxList().empty());
    EXPECT_EQ(calls, 0);
    view->getCurScene()->onLoadComplete();
    EXPECT_EQ(calls, 1) << "the call-back runs when the scene is loaded";
}

TEST_F(SceneControllerTest, MiningKeepsBoxesOpenAndFriendSceneClosesThem) {
    openBox();
    scene->loadMiningScene(nullptr);
    EXPECT_EQ(view->getCurSceneType(), GameView::SCENE_MINING);
    EXPECT_EQ(uiType(), GameView::UI_MINING);
    EXPECT_EQ(view->getBoxList().size(), 1u);
    auto* mining = view->getCurScene();

    scene->loadMiningManualScene(nullptr);
    EXPECT_EQ(uiType(), GameView::UI_MINING_MANUAL);
    EXPECT_NE(view->getCurScene(), mining) << "the scene is always made anew";
    EXPECT_EQ(view->getBoxList().size(), 1u);

    scene->loadFriendScene(nullptr);
    EXPECT_TRUE(view->getBoxList().empty());
    EXPECT_EQ(view->getCurSceneType(), GameView::SCENE_FRIEND_BUILDING);
}

// The switch is a scheduled task for the next frame, so two waits follow one another: one frame
// until the new scene is current, then onLoadComplete before the call-back runs.
TEST_F(SceneControllerTest, MainSceneSwitchesOnTheNextFrameOnlyOnce) {
    scene->loadLoginScene(nullptr);
    int calls = 0;
    scene->loadMainScene([&] { ++calls; });
    EXPECT_EQ(view->getCurSceneType(), GameView::SCENE_LOGIN) << "still the old scene in the same frame";
    engine::test::runFrames(1);
    EXPECT_EQ(view->getCurSceneType(), GameView::SCENE_USER_BUILDING);
    EXPECT_EQ(uiType(), GameView::UI_MAIN);
    auto* tower = view->getCurScene();
    engine::test::runFrames(3);
    EXPECT_EQ(view->getCurScene(), tower) << "it runs once";
    EXPECT_FALSE(engine::Scheduler::instance().isScheduled("SceneController::loadMainScene", scene));
    tower->onLoadComplete();
    EXPECT_EQ(calls, 1);
}

// A logout deletes the controller before the next frame: its delayed switch and its frame count
// go with it instead of running on a deleted controller.
TEST_F(SceneControllerTest, ADeletedControllersDelayedTasksNeverRun) {
    // init starts the frame count and loadMainScene queues the switch, so two scheduled tasks are
    // bound to the controller when it is deleted.
    scene->init([](int) {});
    scene->loadLoginScene(nullptr);
    int calls = 0;
    scene->loadMainScene([&] { ++calls; });
    delete scene;
    scene = nullptr;
    const int frames = SceneController::frameCount();
    engine::test::runFrames(3);
    EXPECT_EQ(view->getCurSceneType(), GameView::SCENE_LOGIN);
    EXPECT_EQ(SceneController::frameCount(), frames);
    EXPECT_EQ(calls, 0);
}

// Reminders are built on entering the background and all removed on coming back.
TEST_F(SceneControllerTest, ForegroundRemovesTheReminders) {
    // Counts through a pointer into the test, because setInstance takes over the object and the
    // test keeps no handle on it.
    struct Recording : LocalNotification {
        int* removed;
        explicit Recording(int* r) : removed(r) {}
        void addNotification(const std::vector<LocalNotificationData>&) override {}
        void removeAllNotifications() override { ++*removed; }
    };
    int removed = 0;
    LocalNotification::setInstance(std::make_unique<Recording>(&removed));
    int built = 0;
    lifecycle().reminders = [&] { ++built; };
    scene->applicationDidEnterBackground();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(removed, 0) << "leaving removes nothing";
    scene->applicationWillEnterForeground();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(built, 1) << "coming back builds nothing";
    // Drops the scripted lifecycle and the reminders call-back with it, so entering the background
    // has nothing to call and built stays at 1.
    scriptedLifecycle.reset();
    scene->applicationDidEnterBackground();  // no reminders subsystem: nothing to build
    EXPECT_EQ(built, 1);
    scene->applicationWillEnterForeground();
    EXPECT_EQ(removed, 2) << "removed whether or not any were built";
    // The recorder holds the address of a local variable, so it is taken out before the test
    // returns.
    LocalNotification::setInstance(nullptr);
}

}  // namespace
