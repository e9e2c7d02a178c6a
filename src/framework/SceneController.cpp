/*
 * Switches between the game's scenes, each with its matching UI view, through one shared sequence
 * in switchTo. The main scene can load through a scheduled job, which showMainScene and
 * cancelMainScene withdraw. init also starts a job that gathers frame times, and the background
 * and foreground hooks build and clear reminders.
 */
#include "framework/SceneController.h"

#include "engine/Scheduler.h"
#include "framework/Controllers.h"
#include "framework/GameLifecycle.h"
#include "framework/GameView.h"
#include "framework/SceneViewBase.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/UserCenter.h"
#include "kit/periphery/LocalNotification.h"

namespace {

// Both totals are reset together once the sum reaches 30, so they describe the same span. The
// count is 0 right after a reset, which matters to a caller dividing by it.
float s_frameTimeSum = 0;
int s_frameCount = 0;

}  // namespace

float SceneController::frameTimeSum() { return s_frameTimeSum; }
int SceneController::frameCount() { return s_frameCount; }

// The scheduled jobs are registered under this, and the main scene's job also captures it, so they
// must not outlive the controller.
SceneController::~SceneController() { engine::Scheduler::instance().unscheduleAll(this); }

void SceneController::init(const std::function<void(int)>& done) {
    // The rest waits for the base's init to report back; its result is ignored and done gets 0.
    ControllerBase::init([this, done](int) {
        GameLifecyclePort::get().initServerClient(kServerTable);
        getGameView()->setNormalImgVisible(true);
        engine::Scheduler::instance().schedule(
            [](float dt) {
            s_frameTimeSum += dt;
            s_frameCount += 1;
            if (s_frameTimeSum >= 30.0F) {
                s_frameTimeSum = 0;
                s_frameCount = 0;
            }
            },
            static_cast<const void*>(this), 0.0F, false, kFrameStatKey);
        done(0);
    });
}

// Without a current scene the callback is dropped.
void SceneController::setLoaded(const Loaded& loaded) {
    if (SceneViewBase* scene = getGameView()->getCurScene()) scene->setLoadedCB(loaded);
}

// Old views go before new ones come. setLoaded must follow showScene, or the callback would not
// land on the new scene. A uiType of 0 means no UI view.
void SceneController::switchTo(int sceneType, int uiType, bool closeBoxes, const Loaded& loaded) {
    GameView* view = getGameView();
    view->removeCurScene();
    view->removeCurUIView();
    if (closeBoxes) view->removeAllBox();
    view->showScene(static_cast<GameView::enum_SceneType>(sceneType));
    setLoaded(loaded);
    if (uiType) view->showUIView(static_cast<GameView::enum_UIType>(uiType));
}

// When login is already showing, it is kept and the callback runs at once.
void SceneController::loadLoginScene(const Loaded& loaded) {
    if (getGameView()->getCurSceneType() == GameView::SCENE_LOGIN) {
        if (loaded) loaded();
        return;
    }
    switchTo(GameView::SCENE_LOGIN, 0, true, loaded);
}

// Returns before the switch happens; the job does it on a scheduler tick.
void SceneController::loadMainScene(const Loaded& loaded) {
    engine::Scheduler::instance().schedule(
        [this, loaded](float) {
        switchTo(GameView::SCENE_USER_BUILDING, GameView::UI_MAIN, true, loaded);
        // The job repeats until unscheduled, so without this the scene would be rebuilt again and
        // again.
        engine::Scheduler::instance().unschedule(kLoadMainKey, this);
        },
        static_cast<const void*>(this), 0.0F, false, kLoadMainKey);
}

// Switches at once and keeps open boxes. The pending job is cancelled first, or it would replace
// this scene later.
void SceneController::showMainScene(const Loaded& loaded) {
    cancelMainScene();
    switchTo(GameView::SCENE_USER_BUILDING, GameView::UI_MAIN, false, loaded);
}

void SceneController::cancelMainScene() { engine::Scheduler::instance().unschedule(kLoadMainKey, this); }

void SceneController::loadFriendScene(const Loaded& loaded) {
    switchTo(GameView::SCENE_FRIEND_BUILDING, GameView::UI_FRIEND, true, loaded);
}

void SceneController::loadMiningScene(const Loaded& loaded) {
    switchTo(GameView::SCENE_MINING, GameView::UI_MINING, false, loaded);
}

// Shares the scene type of loadMiningScene; only the UI view differs.
void SceneController::loadMiningManualScene(const Loaded& loaded) {
    switchTo(GameView::SCENE_MINING, GameView::UI_MINING_MANUAL, false, loaded);
}

void SceneController::loginThirdSdk() {
    if (QD::MarketChannelConfMgr::getInstance()->getMarketChannelName() == "q360")
        QD::UserCenter::getInstance()->showLogin();
}

void SceneController::applicationDidEnterBackground() { GameLifecyclePort::get().buildReminders(); }

// Clears the notifications on return, so reminders built on entering the background do not linger.
void SceneController::applicationWillEnterForeground() { LocalNotification::getInstance()->removeAllNotifications(); }
