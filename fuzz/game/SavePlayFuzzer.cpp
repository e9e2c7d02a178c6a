// A save played: taken through the game's own start-up as the own save, the tower shown and
// played (timers, elevator tasks, sales, auto-save), the pit entered when the save has one, then
// the same save visited as a friend's tower and the way home. Every input starts from the same
// state and leaves no timer, model, box or file behind, so leaks are found per input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/HttpClient.h"
#include "engine/JavaPeer.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Object.h"
#include "engine/TestHooks.h"
#include "framework/AppDelegate.h"
#include "framework/ConfirmBoxView.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/ModelBaseInfo.h"
#include "framework/TimerManager.h"
#include "framework/ViewResourceManage.h"
#include "framework/WaitingBox.h"
#include "host/GameJava.h"
#include "kit/AdsHelper.h"
#include "kit/ComponentManager.h"
#include "kit/JavaEntries.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/MobileQQCenter.h"
#include "kit/NativeInvoker.h"
#include "kit/Pay.h"
#include "kit/PlatFormInfo.h"
#include "kit/UserCenter.h"
#include "mining/MiningController.h"
#include "mining/UserSnapshotInfo.h"
#include "player/Models.h"
#include "player/SaveStorage.h"
#include "social/GameRegistry.h"
#include "social/SocialController.h"
#include "social/VisitCache.h"

namespace fs = std::filesystem;

namespace {

// Frames this long: the game's timers tick at a second or more, and fewer frames per game second
// keep the runs fast.
constexpr float kFrame = 0.1f;
constexpr std::int64_t kStartMillis = 1'700'000'000'000LL;
constexpr int kVisitedUid = 4242;


std::string folder;

int scene() {
    GameView* view = GameView::m_sInstance;
    return view ? view->getCurSceneType() : -1;
}

// WARELOFT_FUZZ_TRACE=1 tells on standard error how far each input got.
const bool tracing = std::getenv("WARELOFT_FUZZ_TRACE") != nullptr;

// The game's log says nothing unless tracing, so that the fuzzer's own lines stay readable.
void quiet() {
    if (!tracing) engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
}

void trace(const char* step) {
    if (tracing)
        std::fprintf(stderr, "play: %s (scene %d, game time %.1f s, %s)\n", step, scene(),
                     engine::Director::instance().gameTime(), Models::mining ? "a pit" : "no pit");
}

void wipe() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
}

void setUp() {
    // The save is synced at every store: in memory that costs nothing.
    std::string tmpl = fs::is_directory("/dev/shm") ? "/dev/shm/wareloft-fuzz-play-XXXXXX" : "/tmp/wareloft-fuzz-play-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    folder = tmpl + "/";
}

std::shared_ptr<engine::ManualClock> clock;

// Game time and the wall clock go on together, as on a phone.
void play(double seconds) {
    auto& director = engine::Director::instance();
    for (double t = 0; t < seconds && !director.hasEnded(); t += kFrame) director.mainLoop(kFrame);
}

// Until the scene is shown or the game time runs out.
void playUntilScene(int type, double seconds) {
    auto& director = engine::Director::instance();
    for (double t = 0; t < seconds && !director.hasEnded() && scene() != type; t += kFrame) play(kFrame);
}

// A fresh engine and kit, as a process starting on a phone has them, on a fixed clock.
void freshEngine() {
    engine::test::resetEngine();
    quiet();
    clock = std::make_shared<engine::ManualClock>(kStartMillis);
    clock->followFrames(true);
    engine::Clock::install(clock);
    NativeInvoker::getInstance()->reset();
    PlatFormInfo::getInstance()->clear();
    QD::MarketChannelConfMgr::getInstance()->clear();
    QD::ComponentManager::resetInstance();
    Pay::resetInstance();
    UserCenterJavaStdImpl::resetInstance();
    QD::AdsHelper::resetInstance();
    MobileQQCenter::resetInstance();
    auto& files = engine::Files::instance();
    files.setWritablePath(folder);
    files.setResourceRoot(WARELOFT_RES_DIR);
    files.setSearchPaths({""});
    auto& director = engine::Director::instance();
    director.setView(engine::View::create("fuzz"));
    director.setFrameInterval(1.0f / 60.0f);
    director.view()->setFrameSize(1080, 1920);
}

// Offline, as the host's "--server none": every request fails as unreachable, at once.
void writeOfflineServerTable() {
    engine::Files::instance().createDirectory(folder + "updateRes/configures");
    rapidjson::Document doc(rapidjson::kObjectType);
    doc.AddMember("release", rapidjson::Value(rapidjson::kObjectType), doc.GetAllocator());
    JsonLoader::store(doc, folder + "updateRes/configures/config_service.json");
}

void tearDown(std::shared_ptr<engine::InProcessJavaPeer>& java) {
    if (AppDelegate::current() && !engine::Director::instance().hasEnded()) AppDelegate::current()->didEnterBackground();
    SocialController::resetServerClient();
    Controllers::clear();
    AppDelegate::destroy();
    Models::clear();
    Models::isVisiting = false;
    Models::isFriend = 0;
    TimerManager::getInstance()->stopAll();
    TimerManager::getInstance()->removeTimer();
    GameView::destroyInstance();
    WaitingBox::destroyInstance();
    ViewResourceManage::destroyInstance();
    engine::HttpClient::instance().shutdown();
    engine::JavaPeer::install(nullptr);
    java.reset();
    engine::test::resetEngine();
    ModelBaseInfo::_bDirty = false;
    wipe();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet();
    setUp();
    registerGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    freshEngine();
    writeOfflineServerTable();
    // The own save as the game stores it; bytes that are no JSON object lie there as they came.
    auto save = JsonLoader::stringToJson(text);
    if (save && !save->IsObject()) save.reset();
    if (save) {
        SaveStorage::store(*save, Models::getSaveFilePath(), Models::getSaveBakFilePath());
    } else {
        SaveStorage::files().write(Models::getSaveFilePath(), text);
    }
    auto java = host::makeGameJava([](const std::string&) {});
    kit::java::platformInfoSetInfo("other_id", "fuzz-device-0001");
    AppDelegate::startHook(java);
    if (AppDelegate::current() && AppDelegate::current()->didFinishLaunching()) {
        engine::MainThread::post(
            [] { host::fromJava([](const std::string&) {}, host::javaMessage("payOnIsInit", R"({"isInit":"true"})", 0)); });
        playUntilScene(GameView::SCENE_USER_BUILDING, 20);
        trace("launched");
        // The tower at work long enough for tasks, sales and the auto-save to come round.
        play(32);
        if (Models::mining && Controllers::mining && scene() == GameView::SCENE_USER_BUILDING) {
            Controllers::mining->clickEnterMining();
            play(0.5);
            // The way in asks first: the player says yes.
            if (GameView* view = GameView::m_sInstance; view && !view->getBoxList().empty())
                if (auto* ask = dynamic_cast<ConfirmBoxView*>(view->getBoxList().back())) ask->onOkClick(nullptr);
            playUntilScene(GameView::SCENE_MINING, 5);
            trace("in the pit");
            play(6);
            Controllers::mining->clickBackHome();
            playUntilScene(GameView::SCENE_USER_BUILDING, 5);
        }
        // The same save as a friend's tower, reached from the friends list as a cached visit is.
        if (save && Controllers::social && !Models::isVisiting && !engine::Director::instance().hasEnded() &&
            VisitCache::store(kVisitedUid, *save)) {
            UserSnapshotInfo visited;
            visited.uid = kVisitedUid;
            Controllers::social->enterUserBuilding(nullptr, &visited);
            if (Models::isVisiting) {
                playUntilScene(GameView::SCENE_FRIEND_BUILDING, 5);
                trace("visiting");
                play(8);
                if (Controllers::social) Controllers::social->clickBackHome();
                playUntilScene(GameView::SCENE_USER_BUILDING, 5);
                trace("home again");
                play(2);
            }
        }
    }
    trace("done");
    tearDown(java);
    return 0;
}
