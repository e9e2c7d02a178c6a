#include "player/SaveController.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "config/SystemCfg.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/SceneController.h"
#include "framework/ModelBaseInfo.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"
#include "kit/MD5.h"
#include "netkit/WeakClient.h"
#include "player/Models.h"
#include "player/PlayerProgress.h"
#include "player/SaveStorage.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"
#include "tower/BuildingInfo.h"
#include "tower/ElevatorInfo.h"
#include "tower/FloorInfoBase.h"
#include "tower/ShopInfo.h"
#include "tower/TowerStatus.h"
#include "tower/WarehouseInfo.h"

namespace {

int programVersion() { return Configures::system ? Configures::system->saveVersion : SaveController::kDefaultVersion; }

int64_t nowSeconds() { return engine::Clock::instance().nowMillis() / 1000; }

std::string text(int id, const char* fallback) {
    try {
        return cfgAt(Configures::infos, static_cast<InfoKey>(id));
    } catch (const std::out_of_range&) {
        engine::logTag(engine::LogLevel::Error, "save", "text %d missing", id);
        return fallback;
    }
}

void setMember(rapidjson::Document& doc, const char* name, rapidjson::Value value) {
    // AddMember appends even when the name exists; a second member would shadow nothing and
    // confuse every reader.
    doc.RemoveMember(name);
    doc.AddMember(rapidjson::Value(name, doc.GetAllocator()), value, doc.GetAllocator());
}

// The new game's save, read as JsonLoader::parse reads it, with "version" set to the program's.
// Every launch that builds no save of its own reads it again: its document is parsed once and
// shared while the file's bytes and the program's version stay the same (a downloaded update may
// replace the file, a newer table the version).
std::shared_ptr<const rapidjson::Document> newGameSave() {
    struct Parsed {
        std::string bytes;
        int version = 0;
        std::shared_ptr<const rapidjson::Document> doc;
    };
    static Parsed parsed;
    // The bytes read to be compared keep their memory for the next load.
    static std::string bytes;
    if (!engine::Files::instance().readWithin(SaveController::kNewGameSave, JsonLoader::kMaxFileBytes, bytes))
        return nullptr;
    if (parsed.doc && parsed.version == programVersion() && parsed.bytes == bytes) return parsed.doc;
    parsed = {};
    std::shared_ptr<rapidjson::Document> doc = JsonLoader::parseBytes(bytes, kit::fileKey());
    if (!doc || !doc->IsObject()) return nullptr;
    setMember(*doc, "version", rapidjson::Value(programVersion()));
    parsed = {std::move(bytes), programVersion(), doc};
    return doc;
}

using Migration = void (*)(rapidjson::Document&);

const std::map<int, Migration>& migrations() {
    static const std::map<int, Migration> table = {{101, &SaveController::from100To101},
                                                   {102, &SaveController::from101To102}};
    return table;
}

}  // namespace

int SaveController::saveVersion(const rapidjson::Value& doc) {
    const rapidjson::Value* version = JsonUtils::findMember(doc, "version");
    return version && version->IsInt() ? version->GetInt() : kDefaultVersion;
}

bool SaveController::isNewerThanProgram(const rapidjson::Value& doc) { return saveVersion(doc) > programVersion(); }

SaveController::~SaveController() {
    *_self = nullptr;
    storeOwnIfDirty();
}

bool SaveController::restoreChoicePending() { return engine::Settings::instance().getBool(kKeptAsideSetting); }

void SaveController::settleRestoreChoice() {
    auto& settings = engine::Settings::instance();
    settings.remove(kKeptAsideSetting);
    settings.remove(kUnbuildableServerSaveSetting);
    settings.flush();
}

void SaveController::init(const std::function<void(int)>& done) {
    Models::resetStoreFailing();
    _storeNoticeTag = 0;
    if (!loadUserModels()) {
        engine::logTag(engine::LogLevel::Error, "save", "no save can be loaded");
        BoxController::ButtonCallback quit = [](void*) {
            engine::Director::instance().end();
            return true;
        };
        const std::string notice = text(kUnreadableText, "The game data cannot be read.");
        if (Controllers::box) Controllers::box->showNoticeView(notice, quit);
        else quit(nullptr);
        return;
    }
    if (!restoreChoicePending() || !Controllers::box) {
        done(0);
        signInIfNeeded();
        return;
    }
    // The start-up waits for the player's choice, so nothing is built on a game that may be replaced.
    if (_keptAsideNow) {
        std::weak_ptr<SaveController*> alive = _self;
        Controllers::box->showNoticeView(text(kKeptAsideText, "Your saved game could not be read."),
                                         [alive, done](void*) {
            if (auto self = alive.lock(); self && *self) (*self)->offerServerSave(done);
            return true;
        });
        return;
    }
    offerServerSave(done);
}

void SaveController::offerServerSave(const std::function<void(int)>& done) {
    const int uid = Models::user ? Models::user->getUId() : 0;
    if (uid != 0) {
        askForServerSave(uid, done);
        return;
    }
    std::weak_ptr<SaveController*> alive = _self;
    rapidjson::Document request(rapidjson::kObjectType);
    WeakClient::getInstance()->send("auth.signIn", request, [alive, done](int status, rapidjson::Document* reply) {
        auto self = alive.lock();
        if (!self || !*self) return;
        const rapidjson::Value* found =
            status == 200 && reply && reply->IsObject() ? JsonUtils::findMember(*reply, "uid") : nullptr;
        // The server names players from 1 up.
        const int id = found && found->IsInt() ? found->GetInt() : 0;
        if (id <= 0 || !Models::user) {
            // Asked again at the next launch; until then nothing is uploaded.
            engine::logTag(engine::LogLevel::Warn, "save",
                           "no sign-in: the server's save is looked for at the next launch");
            done(0);
            return;
        }
        Models::user->setUId(id);
        ModelBaseInfo::_bDirty = true;
        (*self)->askForServerSave(id, done);
    });
}

void SaveController::askForServerSave(int uid, const std::function<void(int)>& done) {
    std::weak_ptr<SaveController*> alive = _self;
    rapidjson::Document request(rapidjson::kObjectType);
    request.AddMember("uid", uid, request.GetAllocator());
    WeakClient::getInstance()->send("user.getSave", request, [alive, done](int status, rapidjson::Document* reply) {
        auto self = alive.lock();
        if (!self || !*self) return;
        const rapidjson::Value* saveText =
            status == 200 && reply && reply->IsObject() ? JsonUtils::findMember(*reply, "saveStr") : nullptr;
        auto saved = std::make_shared<rapidjson::Document>();
        if (!saveText || !saveText->IsString() ||
            !JsonLoader::parseText(*saved, {saveText->GetString(), saveText->GetStringLength()}) ||
            !saved->IsObject()) {
            if (status == kServerHasNoSave) {
                // Nothing on the server to lose: the new game is the account's from now on.
                settleRestoreChoice();
            } else {
                engine::logTag(engine::LogLevel::Warn, "save",
                               "the server's save cannot be had (%d): asked again at the next launch", status);
            }
            done(0);
            return;
        }
        const std::string digest = MD5(std::string(saveText->GetString(), saveText->GetStringLength())).toString();
        if (engine::Settings::instance().getString(kUnbuildableServerSaveSetting) == digest) {
            // The same save failed to build before: offering it again would only fail again. It
            // stays the account's on the server, and a changed one is offered.
            engine::logTag(engine::LogLevel::Warn, "save",
                           "the server's save could not be built before: not offered again");
            done(0);
            return;
        }
        if (!Controllers::box) {
            done(0);
            return;
        }
        // OK: the server's save; Cancel: the new game, which may then be uploaded.
        Controllers::box->showConfirmView(
            text(kRestoreOfferText, "Restore the saved game of this account from the server?"),
            [alive, done, saved, digest](void*) {
            auto self = alive.lock();
            if (self && *self && !(*self)->restoreServerSave(*saved)) {
                auto& settings = engine::Settings::instance();
                settings.setString(kUnbuildableServerSaveSetting, digest);
                settings.flush();
            }
            done(0);
            return true;
            },
            [alive, done](void*) {
            auto self = alive.lock();
            if (!self || !*self) return true;
            settleRestoreChoice();
            done(0);
            return true;
        });
    });
}

bool SaveController::restoreServerSave(rapidjson::Document& doc) {
    auto kept = std::make_unique<rapidjson::Document>();
    kept->CopyFrom(doc, kept->GetAllocator());
    // The game as it stands, to come back exactly as it was should the server's save not build.
    std::unique_ptr<rapidjson::Document> current = Models::user ? Models::getSaveDoc() : nullptr;
    const bool wasDirty = ModelBaseInfo::_bDirty;
    if (!loadModels(doc, WeakClient::getInstance()->uid)) {
        // The failed load stopped the models' timers and dropped every observer: the game goes
        // on only once it is built again.
        engine::logTag(engine::LogLevel::Error, "save",
                       "the server's save cannot be loaded: the game goes on as it was");
        if (current && loadModels(*current, 0)) {
            _ownLoaded = true;
            ModelBaseInfo::_bDirty = ModelBaseInfo::_bDirty || wasDirty;
        } else if (!loadUserModels()) {
            engine::logTag(engine::LogLevel::Error, "save", "the own save cannot be loaded again");
        }
        return false;
    }
    _ownLoaded = true;
    _document = std::move(kept);
    _loadedFrom = kServerSave;
    settleRestoreChoice();
    ModelBaseInfo::_bDirty = true;
    storeOwnIfDirty();
    engine::logTag(engine::LogLevel::Info, "save", "save restored from the server");
    return true;
}

void SaveController::signInIfNeeded() {
    if (!Models::user || Models::user->getUId() != 0) return;
    rapidjson::Document request(rapidjson::kObjectType);
    WeakClient::getInstance()->send("auth.signIn", request, [](int status, rapidjson::Document* reply) {
        if (status != 200 || !reply || !reply->IsObject()) return;
        // A visited player's model is not the one the id belongs to.
        if (Models::isVisiting || !Models::user) return;
        const rapidjson::Value* uid = JsonUtils::findMember(*reply, "uid");
        const int id = uid && uid->IsInt() ? uid->GetInt() : 0;
        if (id <= 0) return;
        Models::user->setUId(id);
        ModelBaseInfo::_bDirty = true;
    });
}

bool SaveController::loadUserModels() {
    const std::string mainPath = Models::getSaveFilePath();
    const std::string backupPath = Models::getSaveBakFilePath();
    // A file that reads but cannot be built goes the way of one that cannot be read: the next
    // file is tried, and a new game stands in for both. Nothing is moved aside before one of them
    // was built, so a launch that builds none leaves every file as it was.
    std::shared_ptr<const rapidjson::Document> doc;
    // The paths are named by where they are held, not copied: most loads try both. No path: the
    // new game.
    const std::string* from = nullptr;
    std::array<const std::string*, 2> failed{};
    std::size_t failedCount = 0;
    for (const std::string* at : {&mainPath, &backupPath}) {
        const std::string& path = *at;
        std::unique_ptr<rapidjson::Document> candidate = SaveStorage::read(path);
        if (!candidate) {
            failed[failedCount++] = at;
            continue;
        }
        // Only a newer program can tell what such a save holds: it is never set aside for another.
        if (isNewerThanProgram(*candidate)) {
            engine::logTag(engine::LogLevel::Error, "save", "%s is from a newer program (version %d, this one %d)",
                           path.c_str(), saveVersion(*candidate), programVersion());
            return false;
        }
        if (loadModels(*candidate, WeakClient::getInstance()->uid)) {
            doc = std::move(candidate);
            from = at;
            break;
        }
        engine::logTag(engine::LogLevel::Error, "save", "%s reads but cannot be built", path.c_str());
        failed[failedCount++] = at;
    }
    if (!doc) {
        doc = newGameSave();
        if (!doc) {
            engine::logTag(engine::LogLevel::Error, "save", "the new-game save cannot be read");
            return false;
        }
        // At the program's version: nothing to migrate.
        if (!buildModels(*doc, WeakClient::getInstance()->uid)) {
            engine::logTag(engine::LogLevel::Error, "save", "%s cannot be loaded", kNewGameSave);
            return false;
        }
    }
    bool keptAside = false;
    for (std::size_t i = 0; i < failedCount; ++i) {
        const std::string& path = *failed[i];
        // Kept for whoever can read or build it, out of the rotation: a store never copies it over
        // the backup the game now runs from.
        if (engine::Files::instance().exists(path)) keptAside = SaveStorage::moveAside(path) || keptAside;
        else if (&path == &mainPath && from == &backupPath)
            engine::logTag(engine::LogLevel::Warn, "save", "%s is missing: the backup is loaded", mainPath.c_str());
    }
    _ownLoaded = !Models::isVisiting;
    _document = std::move(doc);
    const char* fromName = from ? from->c_str() : kNewGameSave;
    _loadedFrom = fromName;
    if (keptAside && !from) {
        // The new game must not replace the account's save on the server before the player chose.
        _keptAsideNow = true;
        auto& settings = engine::Settings::instance();
        settings.setBool(kKeptAsideSetting, true);
        settings.flush();
    }
    engine::logTag(engine::LogLevel::Info, "save", "save read from %s", fromName);
    return true;
}

void SaveController::takeDownModelViews() {
    if (!Models::hasModels()) return;
    if (Controllers::scene) Controllers::scene->cancelMainScene();
    if (!GameView::m_sInstance) return;
    GameView* view = GameView::m_sInstance;
    view->removeAllBox();
    // The scene before the UI view: a floor going hands its waiting drops to the main UI, which
    // pays them into the models still loaded.
    view->removeCurScene();
    view->removeCurUIView();
}

// Every model replacement (a load, a visit, going home, a failed visit) passes here; a logout
// takes down the same views before it clears the models. The order is the rule: first goes
// everything that points into the loaded models (takeDownModelViews, then every timer but the
// controllers' own, and every observer), then the models are swapped, then the controllers
// watch the new ones (ControllerBase::modelsReplaced) and the caller builds the new scene.
// Whatever is remembered past the current frame holds an id that is never reused (nextUid's for
// floors, orders, towers and boxes, a resident's configuration id) and looks its object up when
// it runs (BuildingInfo::findFloor, GameView::getBoxById); a box whose subject went closes itself.
bool SaveController::loadModels(rapidjson::Document& doc, int uid) {
    if (!doc.IsObject()) return false;
    if (!makeSaveCompatible(doc)) {
        engine::logTag(engine::LogLevel::Error, "save", "save version %d is newer than the program's %d",
                       saveVersion(doc), programVersion());
        return false;
    }
    return buildModels(doc, uid);
}

bool SaveController::buildModels(const rapidjson::Document& doc, int uid) {
    takeDownModelViews();
    TimerManager::getInstance()->stopModelTimers();
    NotificationManager::getInstance()->clearAll();
    const bool built = Models::init(doc);
    if (!built || !Models::user || !Models::building) return false;
    for (int slot = 0; slot < Controllers::COUNT; ++slot) {
        if (ControllerBase* controller = Controllers::get(static_cast<Controllers::Slot>(slot)))
            controller->modelsReplaced();
    }
    if (uid != 0) Models::user->setUId(uid);
    applyTimeAway();
    startTimers();
    return true;
}

bool SaveController::loadFriendModels(rapidjson::Document& doc, int uid) {
    // The own models are about to go: whatever changed since the last tick is stored first, and
    // they are kept in memory to come back exactly as they were should the visit fail.
    std::unique_ptr<rapidjson::Document> own;
    // Taken down before the own models are kept: what the views still hand over (a waiting drop)
    // is kept with them.
    takeDownModelViews();
    if (_ownLoaded && Models::user) {
        storeOwnIfDirty();
        own = Models::getSaveDoc();
    }
    const bool wasDirty = ModelBaseInfo::_bDirty;
    if (loadModels(doc, uid)) {
        _ownLoaded = false;
        ModelBaseInfo::_bDirty = wasDirty;
        return true;
    }
    engine::logTag(engine::LogLevel::Error, "save", "the visited save cannot be loaded");
    Models::isVisiting = false;
    Models::isFriend = FriendState_None;
    // The failed load stopped the models' timers and dropped every observer: the own models are
    // built again either way.
    bool home = own && loadModels(*own, 0);
    if (home) {
        _ownLoaded = true;
        ModelBaseInfo::_bDirty = ModelBaseInfo::_bDirty || wasDirty;
    } else {
        home = loadUserModels();
    }
    if (!home) engine::logTag(engine::LogLevel::Error, "save", "the own save cannot be loaded again");
    // The own tower went with the visit's take-down: it is built again before the notice opens.
    if (home && Controllers::scene) Controllers::scene->showMainScene({});
    if (Controllers::box) Controllers::box->showNoticeView(text(kVisitFailedText, "The tower cannot be visited."), {});
    return false;
}

bool SaveController::makeSaveCompatible(rapidjson::Document& doc) {
    const int v = saveVersion(doc);
    const int c = programVersion();
    if (v == c) return true;
    if (v > c) return false;
    for (auto& [target, step] : migrations()) {
        if (target > v && target <= c) step(doc);
    }
    return true;
}

void SaveController::from100To101(rapidjson::Document& doc) {
    static const std::map<int, int> types = {{1, 25}, {2, 30}, {3, 65}, {4, 70}, {5, 80},
                                             {6, 55}, {7, 60}, {8, 45}, {9, 50}};
    static const std::map<int, int> states = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
    auto user = doc.FindMember("user");
    if (user == doc.MemberEnd() || !user->value.IsObject()) return;
    auto old = user->value.FindMember("achievement");
    if (old == user->value.MemberEnd() || !old->value.IsObject()) return;

    auto& a = doc.GetAllocator();
    auto intOf = [](const rapidjson::Value& entry, const char* name) {
        auto it = entry.FindMember(name);
        return it != entry.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : 0;
    };
    rapidjson::Value converted(rapidjson::kObjectType);
    for (auto& m : old->value.GetObject()) {
        const char* name = m.name.GetString();
        if (!m.value.IsObject()) {
            engine::logTag(engine::LogLevel::Warn, "save", "achievement \"%s\" is not an object: skipped", name);
            continue;
        }
        const auto type = types.find(intOf(m.value, "type"));
        const auto state = states.find(intOf(m.value, "state"));
        if (type == types.end() || state == states.end()) {
            engine::logTag(engine::LogLevel::Warn, "save", "achievement \"%s\" of type %d state %d: skipped", name,
                           intOf(m.value, "type"), intOf(m.value, "state"));
            continue;
        }
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("cfgId", type->second, a);
        entry.AddMember("state", state->second, a);
        rapidjson::Value finished(rapidjson::kArrayType);
        auto count = m.value.FindMember("finishedCount");
        finished.PushBack(count != m.value.MemberEnd() ? rapidjson::Value(count->value, a) : rapidjson::Value(), a);
        entry.AddMember("finishedCount", finished, a);
        entry.AddMember("progress", intOf(m.value, "progress"), a);
        const std::string key = std::to_string(type->second);
        converted.RemoveMember(key.c_str());
        converted.AddMember(rapidjson::Value(key.c_str(), a), entry, a);
    }
    user->value.RemoveMember("achievement");
    setMember(doc, "achievement", std::move(converted));
}

void SaveController::from101To102(rapidjson::Document& doc) {
    // A player coming from an older save skips the tutorial.
    std::optional<rapidjson::Value> finished = PlayerProgressPort::get().finishedTutorial(doc.GetAllocator());
    if (!finished) {
        engine::logTag(engine::LogLevel::Warn, "save", "no finished tutorial to give an older save");
        return;
    }
    setMember(doc, "guideStep", std::move(*finished));
}

void SaveController::startTimers() {
    if (Models::user) Models::user->startGameTimer();
    if (Models::building && Models::building->getElevator()) Models::building->getElevator()->startTaskTimer();
    if (Models::building) {
        for (FloorInfoBase* floor : Models::building->getFloorList()) {
            switch (floor->getFloorType()) {
            case FloorType_Shop:
                if (auto* shop = dynamic_cast<ShopInfo*>(floor); shop && shop->getState() == ShopState::Selling)
                    shop->startSellTimer();
                break;
            case FloorType_Warehouse:
                if (auto* warehouse = dynamic_cast<WarehouseInfo*>(floor)) warehouse->startProduceTimer();
                break;
            case FloorType_Decorating:
                if (auto* decorating = dynamic_cast<DecoratingFloorInfo*>(floor)) decorating->startDecorateTimer();
                break;
            default: break;
            }
        }
    }
    if (Models::isVisiting) return;
    PlayerProgressPort::get().startRandomTasks();
    Models::startAutoSave({});
}

void SaveController::applyTimeAway() {
    if (!Models::user) return;
    const int64_t now = nowSeconds();
    const int64_t latest = Models::user->getLatestPlayTime();
    if (latest <= 0 || now - latest <= 0) return;
    const long away = static_cast<long>(now - latest);
    if (Models::building) {
        // A floor that finishes may replace itself in the list: walk a copy.
        const std::vector<FloorInfoBase*> floors = Models::building->getFloorList();
        for (FloorInfoBase* floor : floors) floor->updateWithLeftTime(away);
    }
    if (Models::hr) Models::hr->updateWithLeftTime(away);
    Models::user->updateWithLeftTime(away);
    Models::user->setLatestPlayTime(now);
    if (!Models::isVisiting) ModelBaseInfo::_bDirty = true;
}

bool SaveController::storeIfDirty() {
    if (Models::isVisiting || !Models::user || !ModelBaseInfo::_bDirty) return !ModelBaseInfo::_bDirty;
    return Models::autoSaveTick();
}

bool SaveController::storeOwnIfDirty() {
    // The social controller may already have raised the visiting flag; what counts is whose
    // models are loaded.
    if (!_ownLoaded || !Models::user || !ModelBaseInfo::_bDirty) return !ModelBaseInfo::_bDirty;
    return Models::autoSaveTick();
}

void SaveController::noticeStoreFailed(const std::string& reason) {
    engine::logTag(engine::LogLevel::Error, "save", "the save cannot be stored (%s): tried again every second",
                   reason.c_str());
    _storeNoticeTag = 0;
    if (Controllers::box)
        _storeNoticeTag =
            Controllers::box->showNoticeView(text(kCannotStoreText, "Your progress cannot be saved right now."), {});
}

void SaveController::noticeStoreRecovered() {
    engine::logTag(engine::LogLevel::Info, "save", "the save is stored again");
    const int tag = std::exchange(_storeNoticeTag, 0);
    GameView* view = GameView::m_sInstance;
    if (tag == 0 || !view || !Controllers::box) return;
    if (BoxViewBase* notice = view->getBoxByTag(tag)) Controllers::box->closeBox(notice);
}

bool SaveController::storeOwnDurably() {
    const bool stored = storeOwnIfDirty();
    return SaveStorage::settle() && stored;
}

void SaveController::applicationDidEnterBackground() { storeOwnDurably(); }

void SaveController::applicationWillEnterForeground() {
    if (!Models::hasModels()) return;
    applyTimeAway();
}

void SaveController::removeLocalSave() { Models::removeLocalSave(); }
