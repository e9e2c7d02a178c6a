/*
 * Runs the application's launch from the start hook to the end of the controller chain and checks
 * what it sets up, in which order and when. The launch prepares screen and search paths, tells the
 * kit components, exchanges the first messages with Java and shows the splash; only when that ends
 * are the controllers made and initialised. Tests therefore fill the registry and write pictures
 * before launching, then run the engine's time up to the moment in question. Later tests cover
 * exit, background, login reports and a second start within the same process.
 */
#include "GameFixture.h"

#include "framework/GameMusic.h"
#include "framework/SceneController.h"
#include "kit/ComponentManager.h"
#include "kit/UserCenter.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

// The order is the priority: downloaded files come first, then the images of the device language
// with the other language as a fallback, and the configurations last in the same language order.
TEST(ResolutionTest, SearchPathsFollowTheDeviceLanguage) {
    EXPECT_THAT(ResolutionManager::searchPaths("/w/", true),
                ElementsAre("/w/updateRes/", "/w/updateRes/ui", "img_zh", "img_zh/ui", "img_en", "img_en/ui",
                            "config_zh", "config_en"));
    EXPECT_THAT(ResolutionManager::searchPaths("/w/", false),
                ElementsAre("/w/updateRes/", "/w/updateRes/ui", "img_en", "img_en/ui", "img_zh", "img_zh/ui",
                            "config_en", "config_zh"));
}

TEST(ResolutionTest, DesignHeightIsTheAspectButAtLeastOnePointSixSix) {
    struct Case {
        float w, h, expected;
    };
    // The height is 1080 times the larger of h/w and 1.66. A 720 × 1600 screen has 2.22 and gets
    // 2400; 1536 × 2048 has 1.33 and is lifted to 1792.8. A width of 0 takes the minimum too
    // instead of a division by zero.
    for (const Case& c : std::vector<Case>{
             {1080, 1920, 1920}, {1536, 2048, 1792.8f}, {1000, 1660, 1792.8f}, {720, 1600, 2400}, {0, 100, 1792.8f}}) {
        EXPECT_NEAR(ResolutionManager::designHeight(c.w, c.h), c.expected, 0.01) << c.w << "x" << c.h;
    }
}

class LaunchTest : public GameFixture {
protected:
    // Language and frame size are set before the hook because the launch reads them. A failed
    // assertion in here ends only this helper, so the calling test runs on.
    void launch(const std::string& language, float w, float h) {
        engine::Application::setLanguage(language);
        engine::Director::instance().view()->setFrameSize(w, h);
        AppDelegate::startHook(java);
        ASSERT_TRUE(AppDelegate::current()->didFinishLaunching());
    }
    // The language is a setting of the whole process and would otherwise carry over into the next
    // test.
    void TearDown() override {
        engine::Application::setLanguage("en");
        GameFixture::TearDown();
    }
    // Counts the log lines that begin with "init ". Controllers::COUNT of them means that the
    // chain has run through every slot.
    int initsSeen() const {
        return static_cast<int>(std::count_if(RecordingController::log.begin(), RecordingController::log.end(),
                                              [](const std::string& l) { return l.rfind("init ", 0) == 0; }));
    }
};

TEST_F(LaunchTest, ChineseDeviceOrderAndDesignSize) {
    fillRecording();
    launch("zh", 1536, 2048);
    const std::string w = engine::Files::instance().writablePath();
    const std::string root = engine::Files::instance().resourceRoot();
    auto paths = engine::Files::instance().searchPaths();
    ASSERT_EQ(paths.size(), 8u);
    // The engine adds the closing slash that the bare list lacks for the ui folder. The resource
    // folders are only searched for by name, because they come back with the place they were found
    // in.
    EXPECT_EQ(paths[0], w + "updateRes/");
    EXPECT_EQ(paths[1], w + "updateRes/ui/");
    EXPECT_NE(paths[2].find("img_zh/"), std::string::npos);
    EXPECT_NE(paths[4].find("img_en/"), std::string::npos);
    EXPECT_NE(paths[6].find("config_zh/"), std::string::npos);
    EXPECT_NE(paths[7].find("config_en/"), std::string::npos);
    EXPECT_EQ(ResolutionManager::getInstance()->designIndex, 1);
    const engine::Size design = engine::Director::instance().view()->designSize();
    EXPECT_FLOAT_EQ(design.width, 1080);
    EXPECT_NEAR(design.height, 1792.8, 0.01);
    EXPECT_NEAR(engine::Director::instance().frameInterval(), 1.0 / 60.0, 1e-7);
    const auto attrs = engine::Director::instance().view()->contextAttributes();
    // The extra brackets keep the commas of the braces from splitting the macro's arguments.
    EXPECT_EQ(attrs, (engine::ContextAttributes{5, 6, 5, 0, 24, 8}));
}

TEST_F(LaunchTest, AScreenTheLaunchCreatesGetsTheContextAttributesToo) {
    fillRecording();
    // Without a screen the launch has to make one itself. The launch helper cannot be used here,
    // as it sets the frame size on the existing screen.
    engine::Director::instance().setView(nullptr);
    AppDelegate::startHook(java);
    ASSERT_TRUE(AppDelegate::current()->didFinishLaunching());
    engine::View* view = engine::Director::instance().view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->contextAttributes(), (engine::ContextAttributes{5, 6, 5, 0, 24, 8}));
}

TEST_F(LaunchTest, FirstBridgeMessagesInOrder) {
    fillRecording();
    launch("en", 1080, 1920);
    EXPECT_THAT(sentNames(Kind::Sync), ElementsAre("payChannelName", "userCenterGetUid", "stats.setAccount"));
    EXPECT_THAT(sentNames(Kind::Async), ElementsAre("componentSync"));
    // The two checks above look at each kind by itself and lose the order between them. This walk
    // over all records restores it and shows componentSync going out before the statistics
    // account.
    std::vector<std::string> all;
    for (const auto& r : java->records()) {
        auto doc = JsonLoader::stringToJson(r.text);
        if (doc) all.push_back(JsonUtils::getString(*doc, "eventName", ""));
    }
    EXPECT_THAT(all, ElementsAre("payChannelName", "userCenterGetUid", "componentSync", "stats.setAccount"))
        << "the component fan-out, then the handshake, then the statistics account";
    EXPECT_EQ(sentData(Kind::Sync, "stats.setAccount"), R"({"account":"default","accountType":""})");
}

TEST_F(LaunchTest, ChainStartsAfterTheStartUpPictureAlone) {
    // Lies in the English image folder, which the search paths of this launch put ahead of the
    // Chinese one.
    writePng("img_en/start_up.png", 1080, 1920);
    fillRecording();
    launch("en", 1080, 1920);
    EXPECT_EQ(initsSeen(), 0);
    EXPECT_TRUE(std::none_of(RecordingController::log.begin(), RecordingController::log.end(),
                             [](const std::string& l) {
        return l.rfind("new ", 0) == 0;
    })) << "the registry stays empty during the splash";
    // At 1.4 s the picture still stands; at 1.6 s it is gone and, since each recording controller
    // reports at once, the whole chain has run.
    engine::test::runFor(1.4);
    EXPECT_EQ(initsSeen(), 0);
    engine::test::runFor(0.2);
    EXPECT_EQ(initsSeen(), Controllers::COUNT);
}

TEST_F(LaunchTest, ChainStartsAfterBothPicturesWithAChannelSplash) {
    writePng("img_en/start_up.png", 1080, 1920);
    writePng("img_en/channel.png", 1080, 1920);
    QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.splash.img", "channel.png");
    fillRecording();
    launch("en", 1080, 1920);
    // The two pictures follow each other, two seconds and then one and a half, so the chain starts
    // at 3.5 s; the steps stop at 3.4 and 3.6 s.
    engine::test::runFor(3.4);
    EXPECT_EQ(initsSeen(), 0);
    engine::test::runFor(0.2);
    EXPECT_EQ(initsSeen(), Controllers::COUNT);
}

TEST_F(LaunchTest, ExitDuringTheSplashEndsTheApplicationWithoutAnAnswer) {
    writePng("img_en/start_up.png", 1080, 1920);
    fillRecording();
    launch("en", 1080, 1920);
    java->clear();
    // The picture keeps the launch in its splash, so no controller exists yet when the exit
    // arrives. The frames after it give the loop time to act on the message.
    NativeInvoker::getInstance()->invokeAsyncByNative(R"({"eventName":"exit","state":0,"data":{},"invokeId":5})");
    engine::test::runFrames(2);
    EXPECT_TRUE(engine::Director::instance().hasEnded());
    EXPECT_TRUE(java->texts(Kind::Answer).empty());
}

TEST_F(LaunchTest, BackgroundAndForegroundDuringTheSplashTellOnlyKitLoopAndMusic) {
    writePng("img_en/start_up.png", 1080, 1920);
    int saves = 0, entries = 0;
    // Both saves share one counter, so a complete trip to the background and back adds 2, while
    // the entry count adds 1.
    lifecycle().saveInBackground = [&] { ++saves; };
    lifecycle().saveInForeground = [&] { ++saves; };
    lifecycle().enterGameCount = [&] { ++entries; };
    fillRecording();
    launch("en", 1080, 1920);
    AppDelegate::current()->didEnterBackground();
    EXPECT_FALSE(engine::Director::instance().isDrawing());
    AppDelegate::current()->willEnterForeground();
    EXPECT_TRUE(engine::Director::instance().isDrawing());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(entries, 0);

    // Lets the splash end so that the controllers exist; the same two events now also reach the
    // lifecycle steps.
    engine::test::runFor(1.6);
    ASSERT_EQ(initsSeen(), Controllers::COUNT);
    AppDelegate::current()->didEnterBackground();
    AppDelegate::current()->willEnterForeground();
    EXPECT_EQ(saves, 2) << "with the controllers in place the save controller is told";
    EXPECT_EQ(entries, 1);

    // An empty registry after a full one must behave like the splash: the engine still gets the
    // events, but the counts stay at 2 and 1.
    Controllers::clear();  // between a logout and the new chain
    AppDelegate::current()->didEnterBackground();
    AppDelegate::current()->willEnterForeground();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(entries, 1);
}

// The channel's login reports from Java reach the listener the game has when they arrive: none
// at the launch, the social controller once the chain made it, the next one after a logout made
// the controllers again.
TEST_F(LaunchTest, LoginReportsReachTheListenerOfTheMoment) {
    struct Listener : UserCenterListener {
        int logouts = 0;
        std::vector<std::string> logins;
        void onLogout() override { ++logouts; }
        void onLogin(std::string uid) override { logins.push_back(std::move(uid)); }
    } first, second;
    UserCenterListener* reached = nullptr;
    fillRecording();
    // Captures the variable, not its value, so each report looks up the listener anew. The first
    // and the last logout find null and reach nobody, which leaves one logout for each listener
    // and the login for the first alone.
    lifecycle().listener = [&reached] { return reached; };
    launch("en", 1080, 1920);
    fromJava("userCenterOnLogout", "{}");
    reached = &first;
    fromJava("userCenterOnLogout", "{}");
    fromJava("userCenterOnLogin", R"({"uid":"u1"})");
    reached = &second;
    fromJava("userCenterOnLogout", "{}");
    reached = nullptr;
    fromJava("userCenterOnLogout", "{}");
    EXPECT_EQ(first.logouts, 1);
    EXPECT_THAT(first.logins, ElementsAre("u1"));
    EXPECT_EQ(second.logouts, 1);
    EXPECT_TRUE(second.logins.empty());
}

TEST_F(LaunchTest, TheStartHookReplacesTheApplicationObject) {
    AppDelegate::startHook(java);
    ASSERT_NE(AppDelegate::current(), nullptr);
    // Earlier tests have made applications too, so the checks compare with these counts instead of
    // fixed numbers.
    const int created = engine::Application::createdCount();
    const int live = engine::Application::liveCount();

    // The second load makes a new object, deletes the old one and hands its new peer on.
    auto second = std::make_shared<engine::InProcessJavaPeer>();
    AppDelegate::startHook(second);
    EXPECT_EQ(engine::Application::createdCount(), created + 1) << "a new object, not the old one kept";
    // One object made and one deleted: the number made grows by one and the number alive stays the
    // same.
    EXPECT_EQ(engine::Application::liveCount(), live) << "the old object deleted";
    ASSERT_NE(AppDelegate::current(), nullptr);
    EXPECT_EQ(engine::Application::instance(), AppDelegate::current());
    EXPECT_EQ(engine::JavaPeer::installed(), second);

    // The new object launches as the first did, and the bridge talks to the new peer.
    java->clear();
    // The factories are in place before the launch, and the old peer's record is empty, so any
    // message that still went to it would show below.
    fillRecording();
    ASSERT_TRUE(AppDelegate::current()->didFinishLaunching());
    engine::test::runFrames(2);
    EXPECT_FALSE(second->texts(Kind::Sync).empty());
    EXPECT_TRUE(java->texts(Kind::Sync).empty());
    // Destroying the replacement brings the live count one below the starting value and leaves no
    // current application, so the first object was not kept anywhere.
    AppDelegate::destroy();
    EXPECT_EQ(engine::Application::liveCount(), live - 1);
    EXPECT_EQ(engine::Application::instance(), nullptr);
}

}  // namespace
