// A downloaded table, laid over the packaged tables as a resource update leaves it in the writable
// folder, read over the packaged rest and checked as a launch reads a downloaded set; when it
// checks, the game is started on it through its own start-up chain (every controller, the save, the
// tutorial's step) offline to the running tower, which plays two game seconds (five in the replay
// of the seeds, built with WARELOFT_TABLES_REPLAY). A table that does
// not load or check sets its set aside at a launch, and the packaged tables play: those are what
// the process launched on once. Each input starts from the same state: the launch's files, clock
// and draws, no controller, model or view; what it made is taken down after, as a logout does.
//
// An input is a line "=== NAME" (NAME a file of the set, such as "config_resident.json") and the
// lines of its text up to the next such line; the first file of the set counts, enciphered as the
// updater stores it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/common/FirstCall.h"
#include "fuzz/common/FuzzRandom.h"
#include "config/Configures.h"
#include "config/PlayWithFile.h"
#include "engine/Application.h"
#include "engine/Armature.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/JavaPeer.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/MemoryFiles.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "framework/AppDelegate.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/ModelBaseInfo.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "framework/WaitingBox.h"
#include "host/GameJava.h"
#include "kit/FileKey.h"
#include "kit/JavaEntries.h"
#include "kit/JsonLoader.h"
#include "player/Models.h"
#include "player/SaveController.h"
#include "social/GameRegistry.h"
#include "social/SocialController.h"

namespace {

// Whole game seconds: the game's timers fire at a second or more, at most once a tick, and the
// start-up's staged loads take a frame each whatever its length.
constexpr float kFrame = 1.0f;
constexpr int kFramesToTheTower = 20;
// The replay plays each seed longer than the fuzzer can afford to play each input; two seconds take
// in the timers' first rounds and the first auto-save.
#ifdef WARELOFT_TABLES_REPLAY
constexpr double kSecondsPlayed = 5;
#else
constexpr double kSecondsPlayed = 2;
#endif
constexpr std::int64_t kStartMillis = 1'700'000'000'000LL;
constexpr const char* kWritable = "/fuzz/writable/";

constexpr std::string_view kHeader = "=== ";
constexpr std::string_view kLineHeader = "\n=== ";

// Where the first header line at or after `from`, the start of a line, starts; npos past the last.
std::size_t headerAt(std::string_view input, std::size_t from) {
    if (from == 0 && input.substr(0, kHeader.size()) == kHeader) return 0;
    if (from > input.size()) return std::string_view::npos;
    const std::size_t at = input.find(kLineHeader, from == 0 ? 0 : from - 1);
    return at == std::string_view::npos ? at : at + 1;
}

// The first file of the input that belongs to the set, and its text, each of its lines ended by a
// newline; no name when there is none. The text is cut out whole, and only header lines are looked
// at: inputs run to hundreds of lines.
std::pair<std::string, std::string> fileOf(std::string_view input) {
    std::pair<std::string, std::string> out;
    std::size_t textStart = std::string_view::npos;
    std::size_t textEnd = input.size();
    for (std::size_t at = headerAt(input, 0); at != std::string_view::npos;) {
        if (textStart != std::string_view::npos) {
            textEnd = at;
            break;
        }
        const std::size_t end = std::min(input.find('\n', at), input.size());
        const std::string name =
            "configures/" + std::string(input.substr(at + kHeader.size(), end - at - kHeader.size()));
        for (const std::string& file : Configures::setFiles())
            if (file == name) out.first = name, textStart = std::min(end + 1, input.size());
        at = headerAt(input, end + 1);
    }
    if (textStart == std::string_view::npos) return out;
    out.second = input.substr(textStart, textEnd - textStart);
    if (!out.second.empty() && out.second.back() != '\n') out.second.push_back('\n');
    return out;
}

std::shared_ptr<engine::ManualClock> gClock;
std::shared_ptr<fuzzdata::FuzzRandom> gRandom;
// The packaged resources and the writable folder in memory, put back as they were after each input.
engine::MemoryFiles* gMemory = nullptr;
std::shared_ptr<engine::InProcessJavaPeer> gJava;
// The packaged files of the set, parsed once; the tables read along with the downloaded one are
// copies of these.
std::map<std::string, Configures::DocumentPtr> gPackaged;
std::string gDownloaded;

bool atTheTower() {
    GameView* view = Controllers::isReady() ? GameView::m_sInstance : nullptr;
    return view && view->getCurSceneType() == GameView::SCENE_USER_BUILDING;
}

void playToTheTower() {
    auto& director = engine::Director::instance();
    for (int frames = 0; frames < kFramesToTheTower && !director.hasEnded() && !atTheTower(); ++frames)
        director.mainLoop(kFrame);
    // The launch goes on whatever a checked set holds.
    if (director.hasEnded() || !atTheTower()) {
        std::fprintf(stderr, "no running tower: ended %d, chain ready %d\n", director.hasEnded(),
                     Controllers::isReady());
        std::abort();
    }
}

// The logout's take-down, up to where it would log in again: the views, every timer and observer,
// the models and the controllers.
void logOut() {
    if (WaitingBox* waiting = WaitingBox::m_sInstance)
        while (waiting->getCount() > 0) waiting->close();
    SaveController::takeDownModelViews();
    if (GameView* view = GameView::m_sInstance) view->removeAllBox();
    TimerManager::getInstance()->clear();
    TimerManager::getInstance()->removeTimer();
    NotificationManager::getInstance()->clearAll();
    SocialController::resetServerClient();
    Models::clear();
    Models::isVisiting = false;
    Models::isFriend = FriendState_None;
    Controllers::clear();
    ModelBaseInfo::_bDirty = false;
    // What the take-down posted or released goes now, not in the next input.
    engine::Director::instance().mainLoop(0.0f);
}

// The logout's log-in: the timer table and the start-up chain.
void logIn() {
    TimerManager::getInstance()->init();
    Controllers::init();
}

// The process's one launch, on the packaged tables, as the host makes it offline: the engine, the
// splash, the chain, the tower; then logged out, which every input starts from.
void launch() {
    gClock = std::make_shared<engine::ManualClock>(kStartMillis);
    gClock->followFrames(true);
    engine::Clock::install(gClock);
    gRandom = std::make_shared<fuzzdata::FuzzRandom>();
    engine::Random::install(gRandom);
    gMemory = new engine::MemoryFiles;
    std::string error;
    if (!gMemory->putFromDisk(WARELOFT_RES_DIR) || !gMemory->createFolder(kWritable, error)) std::abort();
    auto& files = engine::Files::instance();
    files.setLayer(gMemory);
    files.setWritablePath(kWritable);
    files.setResourceRoot(WARELOFT_RES_DIR);
    files.setSearchPaths({""});
    files.createDirectory(std::string(kWritable) + "updateRes/configures");
    // Offline, as the host plays with "--server none": a server list of no server.
    files.writeText(std::string(kWritable) + "updateRes/configures/config_service.json",
                    JsonLoader::encipher(R"({"release":{}})", kit::fileKey()));

    auto& director = engine::Director::instance();
    director.setView(engine::View::create("fuzz"));
    director.view()->setFrameSize(1080, 1920);
    engine::Application::setLanguage("en");
    gJava = host::makeGameJava({});
    kit::java::platformInfoSetInfo("other_id", "fuzz-device-0001");
    AppDelegate::startHook(gJava);
    AppDelegate::current()->didFinishLaunching();
    host::fromJava({}, host::javaMessage("payOnIsInit", R"({"isInit":"true"})", 0));
    playToTheTower();

    for (const std::string& name : Configures::setFiles()) {
        gPackaged[name] = Configures::parseConfigure(name);
        if (!gPackaged[name]) std::abort();
    }
    Configures::setDocumentSource([](const std::string& name) -> Configures::DocumentPtr {
        // The downloaded file as the game reads it: found first in the writable folder, deciphered.
        if (name == gDownloaded) return Configures::parseConfigure(name);
        auto it = gPackaged.find(name);
        if (it == gPackaged.end()) return nullptr;
        auto doc = std::make_unique<rapidjson::Document>();
        doc->CopyFrom(*it->second, doc->GetAllocator());
        return doc;
    });
    logOut();
    gMemory->keepAsBase();
    engine::Settings::instance().keepAsBase();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Quiet, so the fuzzer's own output stays readable; WARELOFT_FUZZ_LOG=1 shows the game's log.
    if (!std::getenv("WARELOFT_FUZZ_LOG"))
        engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
    // Once for the process, as the library's loader does: the links stay across launches.
    registerGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (fuzzdata::skipUncountedFirstCall(size)) return 0;
    static const bool launched = (launch(), true);
    (void)launched;
    auto [name, text] = fileOf(std::string_view(reinterpret_cast<const char*>(data), size));
    if (name.empty()) return 0;
    gMemory->restoreBase();
    engine::Settings::instance().restoreBase();
    gClock->set(kStartMillis);
    gRandom->restart();
    engine::Files::instance().writeText(std::string(kWritable) + "updateRes/" + name,
                                        JsonLoader::encipher(text, kit::fileKey()));
    gDownloaded = name;
    try {
        Configures::checkWithFile(name, [] {
            // What the game throws while it plays a set that checked ends it on a phone: here too,
            // and not taken for the set's refusal.
            try {
                logIn();
                playToTheTower();
                auto& director = engine::Director::instance();
                for (double t = 0; t < kSecondsPlayed && !director.hasEnded(); t += kFrame) director.mainLoop(kFrame);
                if (director.hasEnded()) std::abort();
                logOut();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the game on a checked table threw: %s\n", e.what());
                std::abort();
            }
        });
    } catch (const std::out_of_range&) {
        // Set aside at a launch: the packaged tables play.
    } catch (const ConfigFileError&) {}
    gDownloaded.clear();
    gMemory->restoreBase();
    // What the engine and the stand-in Java side record of the input's calls goes with it.
    gJava->clear();
    engine::Audio::clearCalls();
    engine::Armature::clearPlayLog();
    return 0;
}
