/*
 * Covers the scene and UI view base classes inside a running GameView: playlists, the loaded
 * callback, the back key, buttons and the clean-up on leaving. A scene hands its tracks to
 * GameMusic and starts the next one ten seconds after a track ends, so the music tests end tracks
 * by hand, advance time and read the Audio log. Back presses are counted by an object installed in
 * the main UI port. The observer test uses a status channel defined here, so it depends on none of
 * the game's own.
 */
#include "ViewsFixture.h"

#include <gmock/gmock.h>

#include "engine/Audio.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "framework/GameMusic.h"
#include "framework/GameView.h"
#include "framework/NotificationManager.h"
#include "framework/MainUiItems.h"
#include "framework/ViewResourceManage.h"
#include "TestBoxes.h"

namespace {

enum ViewStatus : int { VIEW_STATUS = 3 };

}  // namespace

// A template specialisation cannot be declared inside an unrelated namespace, so the unnamed one
// is closed before it and opened again after it. It must also come before the first use of the
// channel.
template <>
struct StatusChannel<ViewStatus> : ChannelTypes<UIViewBase*, NoPayload> {};

namespace {

class SceneViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        registerTestViews();
        view = GameView::getInstance();
    }
    SceneViewBase* showScene() {
        view->showScene(GameView::SCENE_USER_BUILDING);
        return view->getCurScene();
    }
    // The tracks started so far, in order.
    static std::vector<std::string> started() {
        std::vector<std::string> out;
        // An entry counts if it begins with play and names a music file, which leaves out effects
        // and stops. The part after the last slash is kept, so sound/music/bg_2.ogg becomes
        // bg_2.ogg.
        for (const auto& c : engine::Audio::calls())
            if (c.rfind("play", 0) == 0 && c.find("sound/music/") != std::string::npos)
                out.push_back(c.substr(c.rfind('/') + 1));
        return out;
    }
    static void endTrack() {
        engine::Audio::finish(GameMusic::getInstance()->getBackgroundId());
        // The end is reported on the next frame, and the ten-second wait for the next track starts
        // from there.
        frames(1);
    }

    // The back presses that reached the main UI.
    class CountingItems final : public MainUiItems {
    public:
        explicit CountingItems(int& backs) : backs_(backs) {}
        void clickBack() override { ++backs_; }

    private:
        int& backs_;
    };

    GameView* view = nullptr;
    int backs = 0;
    // Declared after backs because the installed object holds a reference to it. Destruction runs
    // in reverse, so the port is released while the counter still exists.
    MainUiItemsPort::Scoped items{std::make_unique<CountingItems>(backs)};
};

TEST_F(SceneViewTest, PlaylistRunsInOrderFromARandomStartTenSecondsApart) {
    // The scripted value 1 selects index 1 of the two tracks, so the random start is bg_2 on every
    // run.
    engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::vector<std::int64_t>{1}));
    SceneViewBase* scene = showScene();
    scene->setBackgroundMusic({"bg_1", "bg_2"});
    EXPECT_TRUE(started().empty()) << "the first track waits for the scheduler";
    frames(1);
    EXPECT_THAT(started(), testing::ElementsAre("bg_2.ogg"));
    endTrack();
    // 9.9 seconds falls just short of the gap and a further 0.2 makes 10.1, so the two checks
    // enclose the ten-second mark.
    seconds(9.9);
    EXPECT_EQ(started().size(), 1u);
    seconds(0.2);
    EXPECT_THAT(started(), testing::ElementsAre("bg_2.ogg", "bg_1.ogg"));
    endTrack();
    seconds(10.1);
    // The indexes run 1, 0, 1: the list wraps at its end and then continues in order.
    EXPECT_THAT(started(), testing::ElementsAre("bg_2.ogg", "bg_1.ogg", "bg_2.ogg"));
}

TEST_F(SceneViewTest, OneTrackReplaysAndAnEmptyListPlaysNothing) {
    SceneViewBase* scene = showScene();
    scene->setBackgroundMusic({});
    frames(2);
    EXPECT_TRUE(started().empty());
    scene->setBackgroundMusic({"bg_1"});
    frames(1);
    endTrack();
    seconds(10.1);
    // With a single entry the next index wraps to the same track, so it plays again after the same
    // gap.
    EXPECT_THAT(started(), testing::ElementsAre("bg_1.ogg", "bg_1.ogg"));
}

TEST_F(SceneViewTest, ATrackEndingAfterItsSceneIsGoneStartsNothing) {
    SceneViewBase* scene = showScene();
    scene->setBackgroundMusic({"bg_1"});
    frames(1);
    view->removeCurScene();
    frames(1);
    // Music switched off and on replays the remembered track, whose end reaches no scene.
    GameMusic::getInstance()->setMusicSwitch(false);
    GameMusic::getInstance()->setMusicSwitch(true);
    endTrack();
    seconds(11);
    // One start came from the scene and one from switching music on. A third would mean that the
    // ended track still reached the removed scene.
    EXPECT_EQ(started().size(), 2u);
}

TEST_F(SceneViewTest, LoadedCallBackRunsOncePerSetting) {
    SceneViewBase* scene = showScene();
    std::vector<int> runs;
    scene->setLoadedCB([&] { runs.push_back(1); });
    scene->setLoadedCB([&] { runs.push_back(2); });
    scene->onLoadComplete();
    scene->onLoadComplete();
    // The second setting replaced the first, and running the callback used it up, so the second
    // onLoadComplete found nothing to call.
    EXPECT_THAT(runs, testing::ElementsAre(2));
    scene->setLoadedCB([&] { runs.push_back(3); });
    // Setting null discards the pending callback, so 3 is never recorded.
    scene->setLoadedCB(nullptr);
    scene->onLoadComplete();
    EXPECT_THAT(runs, testing::ElementsAre(2));
}

TEST_F(SceneViewTest, BackKeyReachesTheMainUIUntilTheSceneIsLeft) {
    SceneViewBase* scene = showScene();
    engine::Input::back();
    EXPECT_EQ(backs, 1);
    // Another key must not count as a back press.
    engine::Input::keyUp(engine::Key::Menu);
    EXPECT_EQ(backs, 1);
    // Called directly, so the view still exists afterwards. Key handling has to end because the
    // scene was left, not because the object was destroyed.
    scene->onExitScene();
    EXPECT_FALSE(scene->keysEnabled());
    engine::Input::back();
    EXPECT_EQ(backs, 1);
}

TEST_F(SceneViewTest, LeavingASceneStopsAllSoundAndDropsTheLoaderCache) {
    SceneViewBase* scene = showScene();
    scene->setBackgroundMusic({"bg_1"});
    frames(1);
    put("pics/a.png", "x");
    bool loaded = false;
    ViewResourceManage::getInstance()->load(
        {{"pics/a", RES_PNG}}, [&] { loaded = true; }, false);
    // A load starts on one frame and calls back on the frame after it completes, so a single frame
    // would not be enough.
    frames(3);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(ViewResourceManage::getInstance()->isCached("pics/a"));
    view->removeCurScene();
    EXPECT_TRUE(engine::Audio::playing().empty());
    EXPECT_FALSE(ViewResourceManage::getInstance()->isCached("pics/a"));
}

TEST_F(SceneViewTest, UIViewLoadsItsLayoutReplacesItAndForgetsItsObservers) {
    UIViewBase* ui = view->showUIView(GameView::UI_MAIN);
    ASSERT_NE(ui, nullptr);
    ui->initRoot("confirm.csb");
    engine::Node* first = ui->getRoot();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parent(), ui);
    EXPECT_EQ(first->position(), (engine::Vec2{})) << "no centring";
    ui->initRoot("loading.csb");
    EXPECT_EQ(ui->getRoot()->name(), "loading");
    // The second initRoot must take the first root out; otherwise both layouts would be children
    // of the view.
    EXPECT_EQ(ui->children().size(), 1u);

    int heard = 0;
    auto* channel = NotificationManager::getInstance()->getImpl(VIEW_STATUS);
    // Passing ui ties the registration to that view, so the view's destruction has to remove it
    // without an explicit call.
    channel->addObserver(
        VIEW_STATUS, [&](auto&&...) { ++heard; }, ui, nullptr, PRIORITY_NORMAL);
    channel->post(VIEW_STATUS, nullptr);
    EXPECT_EQ(heard, 1);
    view->removeCurUIView();
    frames(1);  // the pool lets go of it
    channel->post(VIEW_STATUS, nullptr);
    // A second count would mean that the observer had outlived its view.
    EXPECT_EQ(heard, 1);
}

TEST_F(SceneViewTest, UIViewButtonsClickWithTheirSound) {
    UIViewBase* ui = view->showUIView(GameView::UI_MAIN);
    auto* button = engine::ui::Button::create("other/btn_ok.png");
    button->setPosition(300, 300);
    ui->addChild(button);
    std::vector<std::string> seen;
    // Reads the latest Audio call at the moment the handler runs, which shows that the click sound
    // is started before the handler and not after it.
    ui->btnAddClickEventListener(
        button, [&](engine::ui::Widget*) { seen.push_back(engine::Audio::calls().back()); }, "btn_normal");
    EXPECT_TRUE(button->zoomOnPress());
    engine::Input::tap(300, 300);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_THAT(seen[0], testing::HasSubstr("sound/effect/btn_normal.mp3"));
}

}  // namespace
