/*
 * Owns the one application object and runs the launch, background and foreground steps. The launch
 * sets search paths and context attributes, lets ResolutionManager prepare the view, loads the
 * texts, then starts the channel components and ads, and finally shows the splash, whose callback
 * creates the controllers. Until that callback has run the controllers may not exist, so the other
 * hooks test for them before use. Login reports pass through a static listener that forwards to
 * the game's current one.
 */
#include "framework/AppDelegate.h"

#include "config/Configures.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/JavaPeer.h"
#include "engine/Log.h"
#include "framework/Controllers.h"
#include "framework/GameLifecycle.h"
#include "framework/GameMusic.h"
#include "framework/SceneController.h"
#include "framework/TimerManager.h"
#include "kit/AdsHelper.h"
#include "kit/ComponentManager.h"
#include "kit/IDGenerator.h"
#include "kit/NativeInvoker.h"
#include "kit/SplashAgent.h"
#include "kit/StatsCollector.h"
#include "kit/UserCenter.h"

#include <exception>
#include <string>
#include <utility>

namespace {

// A static inside the function exists from its first use, so startHook may run during library
// loading without depending on the order in which globals are constructed.
std::unique_ptr<AppDelegate>& owner() {
    static std::unique_ptr<AppDelegate> app;
    return app;
}

// The controllers come up after the launch and are made again at every logout: each report of
// the channel's login goes to the listener the game has when the report arrives.
class CurrentUserCenterListener final : public UserCenterListener {
public:
    void onInited(bool success) override {
        if (UserCenterListener* l = current()) l->onInited(success);
    }
    void onLogin(std::string uid) override {
        if (UserCenterListener* l = current()) l->onLogin(std::move(uid));
    }
    void onLoginCancel() override {
        if (UserCenterListener* l = current()) l->onLoginCancel();
    }
    void onLogout() override {
        if (UserCenterListener* l = current()) l->onLogout();
    }
    void onLoginError(std::string msg) override {
        if (UserCenterListener* l = current()) l->onLoginError(std::move(msg));
    }
    void onLogoutError(std::string msg) override {
        if (UserCenterListener* l = current()) l->onLogoutError(std::move(msg));
    }

private:
    // Asked anew for each report and not cached, since a kept pointer would dangle after a logout
    // rebuilds the controllers. Null means nobody listens yet; the report is then dropped, not
    // queued.
    static UserCenterListener* current() { return GameLifecyclePort::get().userCenterListener(); }
};

// Static storage keeps the pointer handed to UserCenter valid for the rest of the process.
CurrentUserCenterListener s_userCenterListener;

}  // namespace

ResolutionManager* ResolutionManager::getInstance() {
    // Created on first use and not deleted, so it stays usable during shutdown too.
    static ResolutionManager* instance = new ResolutionManager();
    return instance;
}

bool ResolutionManager::isChinese() const { return engine::Application::language() == "zh"; }

// The update folder comes first, then the device's language, then the other one as fallback. For
// "/data/" and Chinese the list starts "/data/updateRes/", "/data/updateRes/ui", "img_zh",
// "img_zh/ui", "img_en". No separator is inserted after writable, so it has to end with a slash.
std::vector<std::string> ResolutionManager::searchPaths(const std::string& writable, bool chinese) {
    const std::string update = writable + "updateRes/";
    const std::string layout = kLayoutFolder;
    const char* first = chinese ? "img_zh" : "img_en";
    const char* second = chinese ? "img_en" : "img_zh";
    return {update,
            update + layout,
            first,
            std::string(first) + "/" + layout,
            second,
            std::string(second) + "/" + layout,
            chinese ? "config_zh" : "config_en",
            chinese ? "config_en" : "config_zh"};
}

// A 1080 × 1920 frame has ratio 1.78 and gives 1920; a 1536 × 2048 frame has 1.33, below the
// minimum, and gives 1080 × 1.66 = 1792.8. A frame width of 0 counts as ratio 0 and gives the
// minimum too, without a division.
float ResolutionManager::designHeight(float frameWidth, float frameHeight) {
    const float width = kDesignWidths[1];
    const float ratio = frameWidth > 0 ? frameHeight / frameWidth : 0.0F;
    return ratio > kMinRatio ? width * ratio : width * kMinRatio;
}

void ResolutionManager::init() {
    auto& director = engine::Director::instance();
    // A view set by the embedding is kept; one is created only when there is none.
    if (!director.view()) director.setView(engine::View::create(kViewTitle));
    engine::View* view = director.view();
    const engine::Size frame = view->frameSize();

    designIndex = 0;
    const std::vector<std::string> paths = searchPaths(engine::Files::instance().writablePath(), isChinese());
    // Selects the width 1080 used below. designHeight computes with the same entry, so the two
    // have to change together or the aspect is lost.
    designIndex = 1;
    engine::Files::instance().setSearchPaths(paths);

    view->setDesignSize(kDesignWidths[designIndex], designHeight(frame.width, frame.height));
    view->setProjection2D(true);
    view->setPremultipliedAlpha(true);
}

void AppDelegate::startHook(std::shared_ptr<engine::JavaPeer> peer) {
    engine::logTag(engine::LogLevel::Debug, "main", "application start hook");
    // Destroys the earlier object before the new one is built; with the assignment alone both
    // would exist for a moment.
    owner().reset();
    owner() = std::make_unique<AppDelegate>();
    NativeInvoker::getInstance();
    // A null peer leaves the installed one in place.
    if (peer) engine::JavaPeer::install(std::move(peer));
}

AppDelegate* AppDelegate::current() { return owner().get(); }

void AppDelegate::destroy() { owner().reset(); }

void AppDelegate::initGLContextAttrs() {
    engine::ContextAttributes attributes;
    attributes.red = 5;
    attributes.green = 6;
    attributes.blue = 5;
    attributes.alpha = 0;
    attributes.depth = 24;
    attributes.stencil = 8;
    // The screen may not exist yet: the launch creates it later when the embedding did not.
    engine::Director::instance().setContextAttributes(attributes);
}

bool AppDelegate::didFinishLaunching() {
    auto& files = engine::Files::instance();
    // A short list for the first steps; ResolutionManager::init sets the full one with the
    // language folders.
    files.setSearchPaths({files.writablePath() + "updateRes/", ResolutionManager::kLayoutFolder});
    engine::Director::instance().setFrameInterval(kFrameInterval);
    // Has to precede init(), which may create the view: the attributes must be known by then.
    initGLContextAttrs();
    ResolutionManager::getInstance()->init();

    // The launch always goes on: a missing text table shows up as missing texts, not as a
    // launch that never ends.
    try {
        // Runs after init() because the config folders are on the search path only from there on.
        Configures::initInfos();
    } catch (const std::exception& e) {
        engine::logTag(engine::LogLevel::Error, "main", "text table not loaded: %s", e.what());
    }

    // Set before the components and plugins start, so that a login report raised during their
    // start already has a receiver.
    QD::UserCenter::getInstance()->setListener(&s_userCenterListener);
    QD::ComponentManager::getInstance()->applicationDidFinishLaunching();
    QD::IDGenerator::getInstance()->getDeviceUUID();
    QD::ComponentManager::getInstance()->initPlugin();
    StatsCollector::getInstance()->setUserInfo("default", "");
    TimerManager::getInstance()->init();

    NativeInvoker::getInstance()->addAsyncListener("exit", [](const rapidjson::Value*, const NativeInvoker::Reply&) {
        engine::logTag(engine::LogLevel::Info, "main", "exit from Java");
        // An exit during the splash finds no save controller and skips the save. Otherwise the
        // save comes before end(), while the game is still up.
        if (Controllers::get(Controllers::SAVE)) GameLifecyclePort::get().saveBeforeExit();
        engine::Director::instance().end();
    });

    QD::AdsHelper::getInstance()->init();
    SplashAgent::getInstance()->showSplash([] { Controllers::init(); }, kSplashMs);
    return true;
}

// The phone may send the game to the background during the splash, hence the tests for the scene
// and the save controller. Saving is asked for before drawing stops.
void AppDelegate::didEnterBackground() {
    QD::ComponentManager::getInstance()->applicationDidEnterBackground();
    if (Controllers::scene) Controllers::scene->applicationDidEnterBackground();
    if (Controllers::get(Controllers::SAVE)) GameLifecyclePort::get().saveDidEnterBackground();
    engine::Director::instance().stopDrawing();
    GameMusic::getInstance()->pauseBackground();
}

// Mirrors didEnterBackground: the components hear of it first, then scene and save, and only then
// do drawing and music resume.
void AppDelegate::willEnterForeground() {
    QD::ComponentManager::getInstance()->applicationWillEnterForeground();
    if (Controllers::scene) Controllers::scene->applicationWillEnterForeground();
    if (Controllers::get(Controllers::SAVE)) GameLifecyclePort::get().saveWillEnterForeground();
    engine::Director::instance().startDrawing();
    GameMusic::getInstance()->resumeBackground();
    // The hook itself checks the statistics model, which exists only once a save is loaded.
    if (Controllers::get(Controllers::STATS)) GameLifecyclePort::get().incEnterGameCount();
}
