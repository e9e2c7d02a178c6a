#include <charconv>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "config/AchievementCfg.h"
#include "config/Configures.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/JavaPeer.h"
#include "engine/MainThread.h"
#include "framework/AppDelegate.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "host/Commands.h"
#include "host/GameJava.h"
#include "host/GameState.h"
#include "host/SceneQuery.h"
#include "kit/JsonLoader.h"
#include "kit/JavaEntries.h"
#include "kit/JsonUtils.h"
#include "kit/NativeInvoker.h"
#include "kit/Pay.h"
#include "kit/UserCenter.h"
#include "mining/UserSnapshotInfo.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/SaveController.h"
#include "player/SaveStorage.h"
#include "player/StateReport.h"
#include "player/UserInfo.h"
#include "progress/views/GuideViewBase.h"
#include "social/SocialInfo.h"
#include "social/GameRegistry.h"

// The host boots the game as the phone does: the start hook, the launch, the splash and the
// controller chain, with the Java side played in-process. Every bridge message that crosses is
// printed on one line: "java< " for what the game sends, "java> " for what Java sends.
namespace {

std::mutex& printMutex() {
    static std::mutex m;
    return m;
}

void printLine(const std::string& line) {
    std::lock_guard lock(printMutex());
    std::cout << line << std::endl;
}

struct Boot {
    std::string language = "en";
    float width = 1080;
    float height = 1920;
    std::shared_ptr<engine::InProcessJavaPeer> java;
    bool launched = false;
    // Whether the app's store connection comes up at the start.
    bool store = true;
    // Whether the store wants its prices asked for; they come only as a script's "java" line.
    bool storePrices = false;
    // The game starts from the new-game save, the old save kept aside.
    bool newGame = false;
};

Boot& boot() {
    static Boot b;
    return b;
}

bool parseSize(const std::string& value, float& w, float& h) {
    const auto x = value.find('x');
    if (x == std::string::npos) return false;
    int iw = 0, ih = 0;
    const char* b = value.data();
    auto r1 = std::from_chars(b, b + x, iw);
    auto r2 = std::from_chars(b + x + 1, b + value.size(), ih);
    if (r1.ec != std::errc() || r1.ptr != b + x || r2.ec != std::errc() || r2.ptr != b + value.size()) return false;
    if (iw <= 0 || ih <= 0 || iw > 16384 || ih > 16384) return false;
    w = static_cast<float>(iw);
    h = static_cast<float>(ih);
    return true;
}

const host::OptionRegistrar langOption("--lang", true, "--lang en|zh", [](const std::string& value, std::ostream& err) {
    if (value != "en" && value != "zh") {
        err << "wareloft: --lang wants en or zh, not \"" << value << "\"\n";
        return false;
    }
    boot().language = value;
    return true;
});

const host::OptionRegistrar sizeOption("--size", true, "--size WxH", [](const std::string& value, std::ostream& err) {
    if (!parseSize(value, boot().width, boot().height)) {
        err << "wareloft: --size wants WIDTHxHEIGHT in pixels, not \"" << value << "\"\n";
        return false;
    }
    return true;
});

const host::OptionRegistrar noStoreOption("--no-store", false, "--no-store", [](const std::string&, std::ostream&) {
    boot().store = false;
    return true;
});

const host::OptionRegistrar storePricesOption("--store-prices", false, "--store-prices",
                                              [](const std::string&, std::ostream&) {
    boot().storePrices = true;
    return true;
});
const host::OptionRegistrar newGameOption("--new-game", false, "--new-game", [](const std::string&, std::ostream&) {
    boot().newGame = true;
    return true;
});

// The save files leave the rotation as the game's own damaged ones do ("qv.t1.bad"), kept for
// whoever wants them back; the game then finds none and starts a new game. False when one stays.
bool keepSaveAside(std::ostream& out, std::ostream& err) {
    bool kept = true;
    int moved = 0;
    // The plain names: the host's Java side signs in to no market account, whose saves are named
    // after it.
    const std::string dir = engine::Files::instance().writablePath();
    for (const std::string& path : {dir + SaveController::kMainSave, dir + SaveController::kBackupSave}) {
        if (!engine::Files::instance().exists(path)) continue;
        std::string to;
        if (!SaveStorage::moveAside(path, "old", &to)) {
            err << "wareloft: --new-game: cannot move " << path << " aside, so the game would load it\n";
            kept = false;
            continue;
        }
        out << "game: new game; the old save " << path << " is kept as " << to << std::endl;
        ++moved;
    }
    if (kept && moved == 0) out << "game: new game; there was no save to keep aside" << std::endl;
    return kept;
}

std::string ownerOf(const engine::Node* node);
bool passesOn(const engine::Node* node, engine::Vec2 point);

const bool hooks = [] {
    host::addStartHook([](host::Context& ctx) {
        auto& b = boot();
        // A resource tree without the game's folders (a folder of test layouts) is shown as it is.
        auto& files = engine::Files::instance();
        const std::string root = files.resourceRoot();
        if (!files.isDirectory(root + "/img_en") && !files.isDirectory(root + "/config_en")) {
            ctx.out << "game: not booted, " << root << " holds no img_en/ or config_en/" << std::endl;
            return true;
        }
        if (b.newGame && !keepSaveAside(ctx.out, ctx.err)) return false;
        host::setOwnerNamer(ownerOf);
        host::setPassOnTeller(passesOn);
        engine::Application::setLanguage(b.language);
        if (engine::View* view = engine::Director::instance().view()) view->setFrameSize(b.width, b.height);
        b.java = host::makeGameJava(printLine);
        if (b.storePrices) b.java->setSyncAnswer("payIsNeedRequestDetails", std::string("true"));
        // As a phone's Java side does before the launch: the device's id, the writable folder's own,
        // so that players of separate folders are separate accounts on one server.
        kit::java::platformInfoSetInfo("other_id", host::deviceIdOf(files.writablePath()));
        registerGame();
        AppDelegate::startHook(b.java);
        // The launch comes with the first frame, as on the phone, once every part of the host
        // (the embedded server's table among them) is in place.
        std::ostream* out = &ctx.out;
        engine::MainThread::post([out] {
            if (!AppDelegate::current()) return;
            AppDelegate::current()->didFinishLaunching();
            auto& b = boot();
            b.launched = true;
            *out << "game: launched (" << b.language << ", " << b.width << "x" << b.height << ")" << std::endl;
            // The store connection comes up as the app starts, or, without a store, says it did not.
            engine::MainThread::post([] {
                host::fromJava(printLine,
                               host::javaMessage("payOnIsInit",
                                                 boot().store ? R"({"isInit":"true"})" : R"({"isInit":"false"})", 0));
            });
        });
        return true;
    });
    host::addStopHook([] {
        // A phone's app leaving goes to the background first, where the game keeps what it has;
        // an application already ended (Java's "exit", a fatal error) goes nowhere.
        if (boot().launched && AppDelegate::current() && !engine::Director::instance().hasEnded()) {
            printLine("game: to the background before quitting");
            AppDelegate::current()->didEnterBackground();
        }
        boot().launched = false;
        Controllers::clear();
        AppDelegate::destroy();
        engine::JavaPeer::install(nullptr);
        boot().java.reset();
    });
    return true;
}();

const char* boxName(int type) {
    switch (type) {
    case GameView::BOX_CONFIRM: return "confirm";
    case GameView::BOX_SHOP: return "shop";
    case GameView::BOX_MATERIAL_TIPS: return "material tips";
    case GameView::BOX_DECORATING_TYPE: return "decorating type";
    case GameView::BOX_DECORATING: return "decorating";
    case GameView::BOX_HOUSE: return "house";
    case GameView::BOX_VIP_TIPS: return "VIP tips";
    case GameView::BOX_RESIDENT_INFO: return "resident info";
    case GameView::BOX_SHOP_EMPLOY: return "shop employ";
    case GameView::BOX_RESIDENT_LIST: return "resident list";
    case GameView::BOX_SHOP_LIST: return "shop list";
    case GameView::BOX_WAREHOUSE: return "warehouse";
    case GameView::BOX_ELEVATOR_UPGRADE: return "elevator upgrade";
    case GameView::BOX_EMPLOY_RESULT: return "employ result";
    case GameView::BOX_EMPLOY_TYPE: return "employ type";
    case GameView::BOX_USER_INFO: return "user info";
    case GameView::BOX_COOPERATE_SHOP: return "cooperate shop";
    case GameView::BOX_CHANGE_DRESS: return "change dress";
    case GameView::BOX_ACHIEVEMENT: return "achievement";
    case GameView::BOX_STORE: return "store";
    case GameView::BOX_VIP_ROOM: return "VIP room";
    case GameView::BOX_SETTING: return "setting";
    case GameView::BOX_FRIENDS_TOP: return "friends";
    case GameView::BOX_FRIEND_SEARCH: return "friend search";
    case GameView::BOX_FRIEND_INFO: return "friend info";
    case GameView::BOX_PLAYER_LIST: return "player list";
    case GameView::BOX_GIFT: return "gift";
    case GameView::BOX_LOADING: return "loading";
    case GameView::BOX_SELECT_AVATAR: return "select avatar";
    case GameView::BOX_RECHARGE_TIPS: return "recharge tips";
    case GameView::BOX_NEWBIES_ACCELERATION: return "newbies acceleration";
    case GameView::BOX_TASK: return "task";
    case GameView::BOX_SHOP_UPGRADE: return "shop upgrade";
    case GameView::BOX_BAG: return "bag";
    case GameView::BOX_FRIEND_GAME_REWARD: return "friend game reward";
    case GameView::BOX_MANAGE_MINER: return "manage miner";
    case GameView::BOX_CATCH_FRIENDS: return "catch friends";
    case GameView::BOX_SLOTS: return "slots";
    case GameView::BOX_MINERAL_TOOL_UPGRADE: return "mineral tool upgrade";
    case GameView::BOX_MINING_MANUAL_REWARD: return "mining manual reward";
    case GameView::BOX_MINING_MANUAL_TIP: return "mining manual tip";
    case GameView::BOX_CHANGE_AVATAR: return "change avatar";
    case GameView::BOX_CONFIRM_ELEVATOR_EFFECT: return "confirm elevator effect";
    case GameView::BOX_DAILY_REWARD: return "daily reward";
    default: return "of no known type";
    }
}

std::string boxText(const BoxViewBase* box) {
    return "box " + std::to_string(box->getBoxType()) + " " + boxName(box->getBoxType());
}

// Which box (or the tutorial's overlay) holds a node, for taps and lists to say.
std::string ownerOf(const engine::Node* node) {
    for (const engine::Node* n = node; n; n = n->parent()) {
        if (auto* box = dynamic_cast<const BoxViewBase*>(n)) return boxText(box);
        if (dynamic_cast<const GuideViewBase*>(n)) return "the tutorial's overlay";
    }
    return host::overlayHolding(node);
}

// The tutorial's overlay keeps every touch of a modal step but hands a tap on its target on to
// the game once it is ready; a step that is not modal keeps only touches on its target, which it
// hands on too. Under a box opened over its step it keeps none.
bool passesOn(const engine::Node* node, engine::Vec2 point) {
    if (!Controllers::guide) return false;
    GuideViewBase* guide = GuideViewBase::getInstance();
    if (node != guide->getRootNode()) return false;
    const GuideStepCfg* step = guide->getStep();
    if (!guide->isActive() || !step || guide->isCovered()) return true;
    const engine::Rect target = guide->getTargetRect();
    const bool onTarget = target.size.width > 1 && target.size.height > 1 && target.contains(point);
    if (!onTarget) return !step->modal;
    return guide->isReady() && !(step->modal && step->delay > 0);
}

const char* sceneName(int type) {
    switch (type) {
    case GameView::SCENE_LOGIN: return "login";
    case GameView::SCENE_USER_BUILDING: return "own tower";
    case GameView::SCENE_FRIEND_BUILDING: return "friend's tower";
    case GameView::SCENE_MINING: return "mining";
    default: return "none";
    }
}

host::CommandRegistrar stateCommand("state", "state: what the game holds so far",
                                    [](const host::CommandLine&, host::Context& ctx) {
    // Written whole once every part is asked: what a question to the Java side prints (a bridge
    // message) comes before the block, never inside one of its lines.
    std::ostringstream out;
    int created = 0;
    for (int i = 0; i < Controllers::COUNT; ++i)
        created += Controllers::get(static_cast<Controllers::Slot>(i)) != nullptr;
    out << "controllers: " << created << " of " << Controllers::COUNT << "\n";
    out << "chain: " << (Controllers::isReady() ? "ended" : (created ? "running" : "not started"));
    if (Controllers::isReady()) {
        out << " with results";
        for (int r : Controllers::chainResults()) out << " " << r;
        out << (Controllers::chainResults().size() == Controllers::COUNT ? " (all steps)" : " (stopped)");
    }
    out << "\n";
    const engine::Size design = engine::Director::instance().windowSize();
    out << "design: " << design.width << "x" << design.height << " designIndex "
        << int(ResolutionManager::getInstance()->designIndex) << "\n";
    out << "search paths:";
    for (const auto& p : engine::Files::instance().searchPaths()) out << " " << p;
    out << "\n";
    out << "texts: " << (Configures::infos ? Configures::infos->size() : 0) << "\n";
    out << "tables: " << (Configures::system ? "loaded" : "not loaded") << "\n";
    const std::string report = StateReport::describe();
    out << report;
    if (!report.empty() && report.back() != '\n') out << "\n";
    if (Models::isVisiting) {
        // What the visit's own UI shows in place of the friends list: whose tower, the add
        // button for a stranger, the find game's button.
        const char* friendship = Models::isFriend == FriendState_Friend  ? "a friend"
                                 : Models::isFriend == FriendState_Added ? "added as a friend on this visit"
                                                                         : "not a friend (the add button shows)";
        out << "visiting: tower_" << (Models::user ? Models::user->getUId() : 0);
        ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
        if (profile) out << " \"" << profile->getName() << "\"";
        out << ", " << friendship << ", find game "
            << (Models::social && Models::social->getFindGameEnabled() ? "open" : "closed") << "\n";
    } else if (SocialInfo* social = Models::social) {
        // Under the names their towers carry in the friends list ("tower_123").
        out << "friends: " << social->getFriendsSnapshots().size();
        const char* sep = " (";
        for (const auto& friendSnapshot : social->getFriendsSnapshots()) {
            out << sep << "tower_" << friendSnapshot->uid;
            if (friendSnapshot->profile) out << " \"" << friendSnapshot->profile->getName() << "\"";
            sep = ", ";
        }
        out << (social->getFriendsSnapshots().empty() ? "" : ")") << "\n";
    }
    GameView* view = GameView::m_sInstance;
    out << "scene: " << (view ? sceneName(view->getCurSceneType()) : "none") << "\n";
    // An overlay that takes every tap is listed where it lies among the boxes, as one of them.
    std::vector<std::string> open;
    const std::vector<host::Overlay> overlays = host::tapTakingOverlays();
    for (const host::Overlay& o : overlays)
        if (!o.overBoxes) open.push_back(o.name);
    if (view)
        for (const BoxViewBase* box : view->getBoxList())
            open.push_back(std::to_string(box->getBoxType()) + " " + boxName(box->getBoxType()));
    for (const host::Overlay& o : overlays)
        if (o.overBoxes) open.push_back(o.name);
    out << "boxes: " << open.size();
    const char* sep = " (bottom to top: ";
    for (const std::string& name : open) {
        out << sep << name;
        sep = ", ";
    }
    out << (open.empty() ? "" : ")") << "\n";
    out << host::elevatorLine() << host::mineLines() << host::bagLine();
    // Made by the launch, which asks the Java side for its channel: a state before it makes none.
    if (Pay* pay = Pay::m_sInstance)
        out << "pay: channel \"" << pay->getChannelName() << "\", " << (pay->isInitPay() ? "ready" : "not ready")
            << "\n";
    else out << "pay: not started (the game has not launched)\n";
    out << "user centre: market id \"" << QD::UserCenter::getInstance()->getUserMarketId() << "\"\n";
    out << "frames: " << engine::Director::instance().frameCount() << ", game time "
        << engine::Director::instance().gameTime() << " s\n";
    ctx.out << out.str() << std::flush;
    return true;
});

host::CommandRegistrar backgroundCommand("background", "background: the app goes to the background",
                                         [](const host::CommandLine&, host::Context& ctx) {
    if (!AppDelegate::current()) {
        ctx.err << "background: the game is not launched\n";
        return false;
    }
    AppDelegate::current()->didEnterBackground();
    return true;
});

host::CommandRegistrar foregroundCommand("foreground", "foreground: the app returns to the foreground",
                                         [](const host::CommandLine&, host::Context& ctx) {
    if (!AppDelegate::current()) {
        ctx.err << "foreground: the game is not launched\n";
        return false;
    }
    AppDelegate::current()->willEnterForeground();
    return true;
});

host::CommandRegistrar javaCommand("java", "java EVENT JSON: a message from the Java side",
                                   [](const host::CommandLine& cmd, host::Context& ctx) {
    if (cmd.args.empty()) {
        ctx.err << "java: give an event name and its JSON data\n";
        return false;
    }
    std::string data = cmd.restFrom(1);
    if (data.empty()) data = "{}";
    if (!JsonLoader::stringToJson(data)) {
        ctx.err << "java: the data is not JSON: " << data << "\n";
        return false;
    }
    host::fromJava(printLine, host::javaMessage(cmd.args[0], data, 0));
    return true;
});

}  // namespace
