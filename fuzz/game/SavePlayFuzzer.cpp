// A save played: taken through the game's own start-up steps as the own save (a model replacement
// over none), then the models' timers played a game second and a half: their first round, which
// reads every value loaded, and the auto-save of what the load changed. The tower's screen is not
// built: the replay builds it. Built with WARELOFT_SAVE_REPLAY it is the replay of a corpus
// instead, too deep for a fuzzer's pace: the tower shown and played half a minute (tasks, sales),
// the pit entered when the save has one, the same save visited as a friend's tower and the way
// home, and the game put away and brought back. The process launches once, as a phone does, to a
// new game's tower, whose models then go; after each input what it built is taken down the same
// way and the launch's files are put back, so that every input starts from the same state and
// leaves nothing behind: leaks are found per input.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "fuzz/common/FirstCall.h"
#include "fuzz/common/FuzzRandom.h"
#include "engine/Armature.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/HttpClient.h"
#include "engine/JsonRead.h"
#include "engine/JavaPeer.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/MemoryFiles.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "framework/AppDelegate.h"
#include "framework/ConfirmBoxView.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/ModelBaseInfo.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "framework/ViewResourceManage.h"
#include "framework/WaitingBox.h"
#include "host/GameJava.h"
#include "kit/JavaEntries.h"
#include "kit/JsonLoader.h"
#include "kit/TestHooks.h"
#include "mining/MiningController.h"
#include "mining/UserSnapshotInfo.h"
#include "player/Models.h"
#include "player/SaveController.h"
#include "player/SaveStorage.h"
#include "player/StatsController.h"
#include "progress/GuideController.h"
#include "social/GameRegistry.h"
#include "social/SocialController.h"
#include "social/VisitCache.h"
#include "tower/BuildingController.h"
#include "tower/views/BuildingViewPool.h"

namespace {

// Game time goes mostly in whole seconds: every game timer fires at one second or more and at most
// once a tick, and an action carries what is left of a step into the next one, so a frame of a
// second runs the same timers, tasks, sales and walks as ten small ones. A scene that loads, and
// the second after it, go in tenths: a staged load takes a frame a stage, and its call-back (the
// friends' box after a visit, the tutorial's step) comes a frame after that.
// WARELOFT_FUZZ_FRAME=0.1 plays every second in tenths, to compare what the two reach.
const float kFrame = [] {
    const char* set = std::getenv("WARELOFT_FUZZ_FRAME");
    const float f = set ? std::strtof(set, nullptr) : 1.0f;
    return f > 0 ? f : 1.0f;
}();
constexpr float kStep = 0.1f;
#ifdef WARELOFT_SAVE_REPLAY
constexpr int kVisitedUid = 4242;
#else
// The fast target's play after the load: a game second and a half in three frames, the timers'
// first round and the auto-save of what the load changed among it. Each further auto-save writes
// the whole save again for little more reached.
constexpr int kFastFrames = 3;
constexpr float kFastFrame = 0.5f;
#endif
constexpr std::int64_t kStartMillis = 1'700'000'000'000LL;
constexpr const char* kWritable = "/fuzz/writable/";

int scene() {
    GameView* view = GameView::m_sInstance;
    return view ? view->getCurSceneType() : -1;
}

// WARELOFT_FUZZ_TRACE=1 tells on standard error how far each input got, and how many allocations
// it left alive.
const bool tracing = std::getenv("WARELOFT_FUZZ_TRACE") != nullptr;

// The game's log says nothing unless tracing, so that the fuzzer's own lines stay readable.
void quiet() {
    if (!tracing) engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
}

std::chrono::steady_clock::time_point inputStarted;

void trace(const char* step) {
    if (tracing)
        std::fprintf(
            stderr, "play: %s (scene %d, game time %.1f s, %s, %.2f ms into the input)\n", step, scene(),
            engine::Director::instance().gameTime(), Models::mining ? "a pit" : "no pit",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inputStarted).count());
}

std::atomic<long> liveAllocations{0};
void countMalloc(const volatile void*, std::size_t) { liveAllocations.fetch_add(1, std::memory_order_relaxed); }
void countFree(const volatile void*) { liveAllocations.fetch_sub(1, std::memory_order_relaxed); }

#ifdef WARELOFT_SAVE_REPLAY
// Game time and the wall clock go on together, as on a phone: the first second in tenths, the rest
// in frames of kFrame.
void play(double seconds) {
    auto& director = engine::Director::instance();
    double t = 0;
    for (; t < std::min(seconds, 1.0) && !director.hasEnded(); t += kStep) director.mainLoop(kStep);
    for (; t < seconds && !director.hasEnded(); t += kFrame) director.mainLoop(kFrame);
}
#endif

// Until the scene is shown or the game time runs out, in tenths.
void playUntilScene(int type, double seconds) {
    auto& director = engine::Director::instance();
    for (double t = 0; t < seconds && !director.hasEnded() && scene() != type; t += kStep) director.mainLoop(kStep);
}

std::shared_ptr<engine::ManualClock> clock;
std::shared_ptr<fuzzdata::FuzzRandom> random;
// The packaged resources and the writable folder, in memory: the save is synced at every store,
// and the tree is put back as it was after each input.
std::unique_ptr<engine::MemoryFiles> memory;
std::shared_ptr<engine::InProcessJavaPeer> java;
bool launched = false;

// A fresh engine and kit, as a process starting on a phone has them, on a fixed clock. The clock
// and the random source are installed once: an install keeps the one it replaces.
void freshEngine() {
    if (!clock) {
        clock = std::make_shared<engine::ManualClock>(kStartMillis);
        clock->followFrames(true);
        engine::Clock::install(clock);
        random = std::make_shared<fuzzdata::FuzzRandom>();
        engine::Random::install(random);
    }
    engine::test::resetEngineKeepingSeams();
    quiet();
    clock->set(kStartMillis);
    random->restart();
    kit::test::resetKit();
    auto& files = engine::Files::instance();
    auto fresh = std::make_unique<engine::MemoryFiles>();
    std::string error;
    if (!fresh->putFromDisk(WARELOFT_RES_DIR) || !fresh->createFolder(kWritable, error)) std::abort();
    files.setLayer(fresh.get());
    memory = std::move(fresh);
    files.setWritablePath(kWritable);
    files.setResourceRoot(WARELOFT_RES_DIR);
    files.setSearchPaths({""});
    auto& director = engine::Director::instance();
    director.setView(engine::View::create("fuzz"));
    director.setFrameInterval(1.0f / 60.0f);
    director.view()->setFrameSize(1080, 1920);
}

// Offline, as the host's "--server none": every request fails as unreachable, at once.
void writeOfflineServerTable() {
    engine::Files::instance().createDirectory(std::string(kWritable) + "updateRes/configures");
    rapidjson::Document doc(rapidjson::kObjectType);
    doc.AddMember("release", rapidjson::Value(rapidjson::kObjectType), doc.GetAllocator());
    JsonLoader::store(doc, std::string(kWritable) + "updateRes/configures/config_service.json");
}

void tearDown() {
    if (AppDelegate::current() && !engine::Director::instance().hasEnded())
        AppDelegate::current()->didEnterBackground();
    SocialController::resetServerClient();
    Controllers::clear();
    AppDelegate::destroy();
    Models::clear();
    Models::isVisiting = false;
    Models::isFriend = FriendState_None;
    TimerManager::getInstance()->clear();
    TimerManager::getInstance()->removeTimer();
    GameView::destroyInstance();
    WaitingBox::destroyInstance();
    ViewResourceManage::destroyInstance();
    engine::HttpClient::instance().shutdown();
    engine::JavaPeer::install(nullptr);
    java.reset();
    engine::test::resetEngineKeepingSeams();
    // Once the views that give sprites back to it are gone: its pooled sprites belong to this
    // launch's textures, which the engine's reset lets go.
    BuildingViewPool::destroyInstance();
    ModelBaseInfo::_bDirty = false;
    engine::Files::instance().setLayer(nullptr);
    memory.reset();
    launched = false;
}

// What was built taken down as a model replacement takes it down, with no game built in its place:
// the views, the models' timers and observers, the models; then one frame for the timer table to
// drop what was stopped. A load builds on no models as on the ones it replaces.
void takeDownModels() {
    Models::isVisiting = false;
    Models::isFriend = FriendState_None;
    SocialController::resetServerClient();
    SaveController::takeDownModelViews();
    // A load that built nothing leaves its notice open (its OK ends the game), and the take-down
    // above goes only with models: the next input would find it, and the boxes would pile up.
    if (GameView* view = GameView::m_sInstance) view->removeAllBox();
    TimerManager::getInstance()->stopModelTimers();
    NotificationManager::getInstance()->clearAll();
    // A replacement stores what changed since the last tick (the auto-save's own code): here the
    // files go back to the launch's anyway.
    ModelBaseInfo::_bDirty = false;
    Models::clear();
    // The load's document goes too: kept to the next input, it is freed inside that input's run,
    // which then frees more or less than it made, and libFuzzer runs every such input twice.
    if (Controllers::save) Controllers::save->forgetSaveDocument();
    auto& director = engine::Director::instance();
    if (!director.hasEnded()) director.mainLoop(0.0f);
}

// The process's one launch, as the host makes it: a new game, offline, to the running tower. What
// the writable folder then holds but the own save is what every input starts from.
void launch() {
    freshEngine();
    writeOfflineServerTable();
    // Nothing of what crosses is shown: no printer, so no line is built for each call.
    java = host::makeGameJava({});
    kit::java::platformInfoSetInfo("other_id", "fuzz-device-0001");
    AppDelegate::startHook(java);
    if (!AppDelegate::current() || !AppDelegate::current()->didFinishLaunching()) std::abort();
    engine::MainThread::post([] { host::fromJava({}, host::javaMessage("payOnIsInit", R"({"isInit":"true"})", 0)); });
    playUntilScene(GameView::SCENE_USER_BUILDING, 20);
    if (scene() != GameView::SCENE_USER_BUILDING || !Controllers::save || !Controllers::guide) {
        std::fprintf(stderr, "the new game's launch did not reach the tower\n");
        std::abort();
    }
    auto& files = engine::Files::instance();
    files.removeFile(Models::getSaveFilePath());
    files.removeFile(Models::getSaveBakFilePath());
    takeDownModels();
    if (files.exists(Models::getSaveFilePath()) || files.exists(Models::getSaveBakFilePath())) {
        std::fprintf(stderr, "the launch's take-down stored the own save: every input would find it as its backup\n");
        std::abort();
    }
    memory->keepAsBase();
    engine::Settings::instance().keepAsBase();
    launched = true;
    trace("launched");
}

// The steps of the start-up that read what a load built: the tower's level and the statistics.
void readLoaded() {
    if (Controllers::building) Controllers::building->init([](int) {});
    if (Controllers::stats) Controllers::stats->init([](int) {});
}

// The start-up's own steps for a save: the save controller reads and builds it (the backup, the
// new game and the server's copy standing in as at a launch), the tutorial's step shows the tower
// (in the replay only), then the steps that read what was built.
void loadOwnSave() {
    Controllers::save->init([](int) {
#ifdef WARELOFT_SAVE_REPLAY
        if (Controllers::guide) Controllers::guide->init([](int) { readLoaded(); });
#else
        readLoaded();
#endif
    });
}

// Each input starts from the same state: the launch's files (the last input put them back), clock
// and draws.
void startInput() {
    if (!launched || engine::Director::instance().hasEnded() || !Controllers::save || !Controllers::guide) {
        if (AppDelegate::current()) tearDown();
        launch();
    }
    clock->set(kStartMillis);
    random->restart();
    ModelBaseInfo::_bDirty = false;
}

// A text as the game reads one: up to its first NUL.
std::string_view upToNul(std::string_view text) { return text.substr(0, std::min(text.find('\0'), text.size())); }

// Back to the launch's state: what the input built taken down, then the launch's files.
void endInput() {
    takeDownModels();
    memory->restoreBase();
    engine::Settings::instance().restoreBase();
    // What the engine and the stand-in Java side record of the input's calls goes with it.
    java->clear();
    engine::Audio::clearCalls();
    engine::Armature::clearPlayLog();
}

#ifdef WARELOFT_SAVE_REPLAY
// The tower at work long enough for tasks, sales and the auto-save to come round; the pit when the
// save has one; the same save as a friend's tower; the game put away and brought back.
void playDeep(const rapidjson::Document* save) {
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
    // The phone puts the game away and brings it back: the save is stored, the reminders built.
    if (AppDelegate::current() && !engine::Director::instance().hasEnded()) {
        AppDelegate::current()->didEnterBackground();
        AppDelegate::current()->willEnterForeground();
        play(1);
    }
}
#endif

// Most byte mutations of a save are no JSON any more and only reach the new game. Half of the
// mutations therefore parse the save and put a hostile number (or another type) into one of its
// values, the way a damaged or forged save holds it.
void hostileValue(rapidjson::Value& v, rapidjson::Document::AllocatorType& a, unsigned r) {
    switch (r % 12) {
    case 0: v.SetInt(-1); break;
    case 1: v.SetInt(0); break;
    case 2: v.SetInt64(v.IsInt() ? std::int64_t{v.GetInt()} + 1 : 1); break;
    case 3: v.SetInt(2147483647); break;
    case 4: v.SetInt64(2147483648LL); break;
    case 5: v.SetInt64(9223372036854775807LL); break;
    case 6: v.SetUint64(18446744073709551615ULL); break;
    case 7: v.SetDouble(1e308); break;
    case 8: v.SetDouble(-1e308); break;
    case 9: v.SetDouble(0.5); break;
    case 10: v.SetString("1", a); break;
    default: v.SetInt64(v.IsInt() ? std::int64_t{v.GetInt()} * 10 + 7 : 99); break;
    }
}

// Every value of the tree, in document order.
void collect(rapidjson::Value& v, std::vector<rapidjson::Value*>& out) {
    out.push_back(&v);
    if (v.IsObject())
        for (auto& m : v.GetObject()) collect(m.value, out);
    else if (v.IsArray())
        for (auto& e : v.GetArray()) collect(e, out);
}

bool readsAsObject(rapidjson::Document& doc, const std::uint8_t* data, std::size_t size) {
    return JsonLoader::parseText(doc, {reinterpret_cast<const char*>(data), size}) && doc.IsObject();
}

// Whether the bytes read as a JSON object, as readsAsObject tells, without building the document:
// the byte mutations ask it of every try.
struct FirstIsObject : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FirstIsObject> {
    bool seen = false;
    bool Default() {
        if (seen) return true;
        seen = true;
        return false;
    }
    bool StartObject() {
        seen = true;
        return true;
    }
};

bool readsAsObject(const std::uint8_t* data, std::size_t size) {
    // A text read as parseText reads it: up to its first NUL.
    FirstIsObject handler;
    return !engine::json::read(upToNul({reinterpret_cast<const char*>(data), size}), handler).IsError() && handler.seen;
}

// What readsAsObject told of whole inputs, by their hash: libFuzzer hands the mutator its own last
// output to mutate again, and the corpus's inputs over and over. A hash that two inputs share
// could only send one to the other kind of mutation.
std::unordered_map<std::size_t, bool>& knownInputs() {
    static std::unordered_map<std::size_t, bool> known;
    return known;
}
constexpr std::size_t kKnownInputs = 1 << 16;

std::size_t hashOf(const std::uint8_t* data, std::size_t size) {
    return std::hash<std::string_view>{}({reinterpret_cast<const char*>(data), size});
}

void remember(const std::uint8_t* data, std::size_t size, bool object) {
    auto& known = knownInputs();
    if (known.size() >= kKnownInputs) known.clear();
    known[hashOf(data, size)] = object;
}

bool readsAsObjectKnown(const std::uint8_t* data, std::size_t size) {
    auto& known = knownInputs();
    if (auto it = known.find(hashOf(data, size)); it != known.end()) return it->second;
    const bool object = readsAsObject(data, size);
    remember(data, size, object);
    return object;
}

// Whether the input reads as an object: mostly the mutator has told it, and an input it has not
// told of is read here without being remembered, so the input's run keeps nothing past itself.
bool inputReadsAsObject(const std::uint8_t* data, std::size_t size) {
    const auto& known = knownInputs();
    if (auto it = known.find(hashOf(data, size)); it != known.end()) return it->second;
    return readsAsObject(data, size);
}

// The own save as the game stores it: a text that reads as a JSON object (up to its first NUL, as
// the game reads a text) is stored enciphered as it stands, which the game reads as the document
// its compact text would give; any other bytes lie there as they came.
void layOwnSave(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (inputReadsAsObject(data, size))
        SaveStorage::store(upToNul(text), Models::getSaveFilePath(), Models::getSaveBakFilePath());
    else engine::Files::instance().writeInPlace(Models::getSaveFilePath(), text);
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

// Most byte mutations of a save break its JSON, and every save that does so reaches the same new
// game: two thirds of the inputs did. A few tries for one that still reads, else the last one.
constexpr int kByteTries = 8;

std::size_t mutateBytesOfSave(std::uint8_t* data, std::size_t size, std::size_t maxSize) {
    static std::vector<std::uint8_t> original;
    original.assign(data, data + size);
    for (int tries = 1;; ++tries) {
        const std::size_t mutated = LLVMFuzzerMutate(data, size, maxSize);
        if (tries == kByteTries) return mutated;
        if (readsAsObject(data, mutated)) {
            remember(data, mutated, true);
            return mutated;
        }
        std::copy(original.begin(), original.end(), data);
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    std::minstd_rand draw(seed);
    // The byte mutations ask whether the save reads as an object; the hostile values read its
    // document, which tells the same.
    if (draw() % 2 == 0) {
        if (!readsAsObjectKnown(data, size)) return LLVMFuzzerMutate(data, size, maxSize);
        return mutateBytesOfSave(data, size, maxSize);
    }
    // The document takes its memory from a block kept for the run, not from a first chunk of
    // 64 KiB allocated for every mutation; its values' list and its text keep theirs too.
    alignas(std::max_align_t) static char block[1 << 18];
    rapidjson::MemoryPoolAllocator<> pool(block, sizeof block);
    rapidjson::Document doc(&pool);
    if (!readsAsObject(doc, data, size)) return LLVMFuzzerMutate(data, size, maxSize);
    static std::vector<rapidjson::Value*> values;
    values.clear();
    collect(doc, values);
    for (unsigned n = 1 + draw() % 3; n > 0; --n) {
        rapidjson::Value* v = values[draw() % values.size()];
        if (v == &doc) continue;
        // Leaves mostly; now and then a whole member becomes a number or null.
        const bool holdsValues = v->IsObject() || v->IsArray();
        if (holdsValues && draw() % 4 != 0) continue;
        if (draw() % 8 == 0) v->SetNull();
        else hostileValue(*v, doc.GetAllocator(), static_cast<unsigned>(draw()));
        // A replaced member took its values with it; a replaced leaf leaves the others where they are.
        if (!holdsValues) continue;
        values.clear();
        collect(doc, values);
    }
    // Written as JsonLoader::jsonToStr writes a document, into a buffer kept for the run.
    static rapidjson::StringBuffer text;
    text.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    doc.Accept(writer);
    if (text.GetSize() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::copy_n(text.GetString(), text.GetSize(), data);
    remember(data, text.GetSize(), true);
    return text.GetSize();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet();
    registerGame();
    if (tracing) __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (fuzzdata::skipUncountedFirstCall(size)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    inputStarted = std::chrono::steady_clock::now();
    startInput();
    const long allocatedBefore = liveAllocations.load();
    layOwnSave(data, size);
    trace("stored");
    loadOwnSave();
    trace("built");
#ifdef WARELOFT_SAVE_REPLAY
    playUntilScene(GameView::SCENE_USER_BUILDING, 20);
    trace("loaded");
    auto save = JsonLoader::stringToJson(std::string(text));
    if (save && !save->IsObject()) save.reset();
    playDeep(save.get());
#else
    for (int frame = 0; frame < kFastFrames && !engine::Director::instance().hasEnded(); ++frame)
        engine::Director::instance().mainLoop(kFastFrame);
#endif
    trace("done");
    endInput();
    trace("put away");
    if (tracing)
        std::fprintf(stderr, "play: %ld allocations left alive, %zu posted, %zu requests, %zu timers\n",
                     liveAllocations.load() - allocatedBefore, engine::MainThread::pending(),
                     engine::HttpClient::instance().inFlight(), TimerManager::getInstance()->getTimerCount());
    return 0;
}
