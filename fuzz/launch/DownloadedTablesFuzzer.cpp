// A downloaded table set, laid over the packaged tables as a resource update leaves it in the
// writable folder, then the game launched through its own start-up path (the start hook, the
// launch, the splash, the controller chain) offline to the running tower, which plays a few game
// seconds. Whatever the set holds, the launch must come through: a set that does not load or check
// is set aside and the packaged tables play. Each input starts from the same state: a fresh
// writable folder, the engine, the bridge and every controller, model and table taken down after.
//
// An input is one or more files, each a line "=== NAME" (NAME a file of the set, such as
// "config_resident.json") and the lines of its text up to the next such line; the text is
// enciphered as the updater stores it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/Configures.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/JavaPeer.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/TestHooks.h"
#include "framework/AppDelegate.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "framework/ViewResourceManage.h"
#include "host/GameJava.h"
#include "kit/FileKey.h"
#include "kit/JavaEntries.h"
#include "kit/JsonLoader.h"
#include "kit/TestHooks.h"
#include "netkit/WeakClient.h"
#include "player/Models.h"
#include "social/GameRegistry.h"
#include "tower/views/BuildingViewPool.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesToTheTower = 60 * 20;  // the splash and the chain take a few game seconds
constexpr int kFramesPlayed = 60 * 5;

std::string gFolder;

constexpr std::string_view kHeader = "=== ";

// The files of the input that belong to the set; the rest of the input is ignored.
std::vector<std::pair<std::string, std::string>> setOf(std::string_view input) {
    std::vector<std::pair<std::string, std::string>> out;
    bool inSet = false;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (line.substr(0, kHeader.size()) == kHeader) {
            const std::string name = "configures/" + std::string(line.substr(kHeader.size()));
            inSet = false;
            for (const std::string& file : Configures::setFiles())
                if (file == name) inSet = (out.emplace_back(name, std::string()), true);
        } else if (inSet) {
            out.back().second.append(line).push_back('\n');
        }
    }
    return out;
}

void writeEnciphered(const std::string& path, std::string_view text) {
    engine::Files::instance().writeText(path, JsonLoader::encipher(text, {kit::kFileKey, kit::kFileKeyBytes}));
}

void takeDown() {
    Controllers::clear();
    WeakClient::getInstance()->reset();
    WeakClient::getInstance()->clearServerTable();
    AppDelegate::destroy();
    Models::clear();
    TimerManager::getInstance()->clear();
    TimerManager::getInstance()->removeTimer();
    GameView::destroyInstance();
    ViewResourceManage::destroyInstance();
    NotificationManager::getInstance()->clearAll();
    Configures::clear();
    engine::JavaPeer::install(nullptr);
    kit::test::resetKit();
    engine::test::resetEngine();
    // Once the views that give sprites back to it are gone: its pooled sprites belong to this
    // launch's textures, which the engine's reset lets go.
    BuildingViewPool::destroyInstance();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Quiet, so the fuzzer's own output stays readable; WARELOFT_FUZZ_LOG=1 shows the game's log.
    if (!std::getenv("WARELOFT_FUZZ_LOG")) engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
    char pattern[] = "/tmp/wareloft-fuzz-tables-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    gFolder = std::string(pattern) + "/";
    // Once for the process, as the library's loader does: the links stay across launches.
    registerGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto set = setOf(std::string_view(reinterpret_cast<const char*>(data), size));
    std::error_code error;
    fs::remove_all(gFolder, error);
    fs::create_directories(gFolder + "updateRes/configures", error);

    auto& files = engine::Files::instance();
    files.setWritablePath(gFolder);
    files.setResourceRoot(WARELOFT_RES_DIR);
    files.setSearchPaths({""});
    // Offline, as the host plays with "--server none": a server list of no server.
    writeEnciphered(gFolder + "updateRes/configures/config_service.json", R"({"release":{}})");
    for (const auto& [name, text] : set) writeEnciphered(gFolder + "updateRes/" + name, text);

    auto& director = engine::Director::instance();
    director.setView(engine::View::create("fuzz"));
    director.view()->setFrameSize(1080, 1920);
    engine::Application::setLanguage("en");
    auto java = host::makeGameJava([](const std::string&) {});
    kit::java::platformInfoSetInfo("other_id", host::deviceIdOf(gFolder));
    AppDelegate::startHook(java);
    AppDelegate::current()->didFinishLaunching();
    host::fromJava([](const std::string&) {}, host::javaMessage("payOnIsInit", R"({"isInit":"true"})", 0));

    int frames = 0;
    auto atTheTower = [] {
        GameView* view = Controllers::isReady() ? GameView::getInstance() : nullptr;
        return view && view->getCurSceneType() == GameView::SCENE_USER_BUILDING;
    };
    while (frames < kFramesToTheTower && !director.hasEnded() && !atTheTower()) {
        director.mainLoop(kFrame);
        ++frames;
    }
    // The launch goes on whatever the set holds: the packaged tables are there to fall back on.
    if (director.hasEnded() || !atTheTower()) {
        std::fprintf(stderr, "no running tower after %d frames: ended %d, chain ready %d\n", frames,
                     director.hasEnded(), Controllers::isReady());
        std::abort();
    }
    for (int i = 0; i < kFramesPlayed && !director.hasEnded(); ++i) director.mainLoop(kFrame);
    if (director.hasEnded()) std::abort();

    takeDown();
    java.reset();
    return 0;
}
