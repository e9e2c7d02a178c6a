#include <charconv>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "config/Configures.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/JavaPeer.h"
#include "engine/MainThread.h"
#include "framework/AppDelegate.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "host/Commands.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"
#include "kit/NativeInvoker.h"
#include "kit/Pay.h"
#include "kit/UserCenter.h"
#include "player/Models.h"
#include "social/GameRegistry.h"
#include "tower/BuildingInfo.h"

// The host boots the game as the phone does: the start hook, the launch, the splash and the
// controller chain, with the Java side played in-process. Every bridge message that crosses is
// printed on one line: "java< " for what the game sends, "java> " for what Java sends.
namespace {

using Kind = engine::InProcessJavaPeer::Kind;

struct Boot {
    std::string language = "en";
    float width = 1080;
    float height = 1920;
    std::shared_ptr<engine::InProcessJavaPeer> java;
};

Boot& boot() {
    static Boot b;
    return b;
}

std::mutex& printMutex() {
    static std::mutex m;
    return m;
}

void printLine(const std::string& line) {
    std::lock_guard lock(printMutex());
    std::cout << line << std::endl;
}


// A message from Java, handed to the main thread as the real entry point does.
void fromJava(const std::string& text) {
    printLine("java> " + text);
    NativeInvoker::getInstance()->invokeAsyncByNative(text);
}

void answerFromJava(const std::string& text) {
    printLine("java> " + text);
    NativeInvoker::getInstance()->invokeNativeAsyncCallback(text);
}

std::string quoted(const std::string& text) {
    rapidjson::Document doc;
    doc.SetString(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), doc.GetAllocator());
    return JsonLoader::jsonToStr(doc);
}

std::string message(const std::string& event, const std::string& data, int invokeId) {
    return R"({"eventName":)" + quoted(event) + R"(,"state":0,"data":)" + data + R"(,"invokeId":)" +
           std::to_string(invokeId) + "}";
}

// What Java does with the game's messages beyond the fixed answers.
void react(const engine::InProcessJavaPeer::Record& record) {
    auto doc = JsonLoader::stringToJson(record.text);
    if (!doc) return;
    const std::string event = JsonUtils::getString(*doc, "eventName", "");
    const int invokeId = JsonUtils::getInt(*doc, "invokeId", 0);
    const rapidjson::Value* data = JsonUtils::findMember(*doc, "data");
    if (record.kind == Kind::Async && event == "showAds") {
        // One ad shown, watched to the end and closed, a frame apart.
        engine::MainThread::post([invokeId] {
            answerFromJava(message("showAds", R"({"action":1,"msg":"shown"})", invokeId));
            engine::MainThread::post([invokeId] {
                answerFromJava(message("showAds", R"({"action":3,"msg":"watched"})", invokeId));
                engine::MainThread::post([invokeId] {
                    answerFromJava(message("showAds", R"({"action":2,"msg":"closed"})", invokeId));
                });
            });
        });
    } else if (record.kind == Kind::Sync && event == "payPay") {
        const std::string trade = data ? JsonUtils::getString(*data, "tradeId", "") : "";
        const std::string product = data ? JsonUtils::getString(*data, "productId", "") : "";
        const std::string result = R"({"isSuccess":"true","bIsRecovery":"false","productId":)" + quoted(product) +
                                   R"(,"info":"","tradeId":)" + quoted(trade) + "}";
        engine::MainThread::post([result] { fromJava(message("payOnPayFinish", result, 0)); });
    }
}

std::shared_ptr<engine::InProcessJavaPeer> makeJava() {
    auto java = std::make_shared<engine::InProcessJavaPeer>();
    java->setSyncAnswer("payChannelName", std::string("dev"));
    java->setSyncAnswer("userCenterGetUid", std::string(""));
    java->setSyncAnswer("userCenterIsSupport", std::string("false"));
    java->setSyncAnswer("userCenterIsLogin", std::string("false"));
    java->setSyncAnswer("payIsNeedRequestDetails", std::string("false"));
    java->setSyncAnswer("checkEnable", std::string("true"));
    java->setSyncFallback([](const std::string&) { return std::optional<std::string>(""); });
    java->setObserver([](const engine::InProcessJavaPeer::Record& record) {
        switch (record.kind) {
        case Kind::Async: printLine("java< " + record.text); break;
        case Kind::Sync: printLine("java< sync " + record.text); break;
        case Kind::Answer: printLine("java< answer " + record.text); break;
        case Kind::StaticWithMap: printLine("java< static " + record.cls + "." + record.method); break;
        case Kind::Static: printLine("java< static " + record.cls + "." + record.method); break;
        }
        react(record);
    });
    return java;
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

const bool hooks = [] {
    host::addStartHook([](host::Context& ctx) {
        auto& b = boot();
        engine::Application::setLanguage(b.language);
        if (engine::View* view = engine::Director::instance().view()) view->setFrameSize(b.width, b.height);
        b.java = makeJava();
        registerGame();
        AppDelegate::startHook(b.java);
        // The launch comes with the first frame, as on the phone, once every part of the host
        // (the embedded server's table among them) is in place.
        std::ostream* out = &ctx.out;
        engine::MainThread::post([out] {
            if (!AppDelegate::current()) return;
            AppDelegate::current()->didFinishLaunching();
            auto& b = boot();
            *out << "game: launched (" << b.language << ", " << b.width << "x" << b.height << ")" << std::endl;
            // The store connection comes up as the app starts.
            engine::MainThread::post([] { fromJava(message("payOnIsInit", R"({"isInit":"true"})", 0)); });
        });
        return true;
    });
    host::addStopHook([] {
        Controllers::clear();
        AppDelegate::destroy();
        engine::JavaPeer::install(nullptr);
        boot().java.reset();
    });
    return true;
}();

const char* sceneName(int type) {
    switch (type) {
    case GameView::SCENE_LOGIN: return "login";
    case GameView::SCENE_USER_BUILDING: return "own tower";
    case GameView::SCENE_FRIEND_BUILDING: return "friend's tower";
    case GameView::SCENE_MINING: return "mining";
    default: return "none";
    }
}

host::CommandRegistrar stateCommand("state", "state: what the game holds so far", [](const host::CommandLine&,
                                                                                        host::Context& ctx) {
    auto& out = ctx.out;
    int created = 0;
    for (int i = 0; i < Controllers::COUNT; ++i) created += Controllers::get(static_cast<Controllers::Slot>(i)) != nullptr;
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
    out << "models: ";
    if (Models::user) out << "loaded, " << (Models::building ? Models::building->getFloorCount() : 0) << " floors\n";
    else out << "none\n";
    GameView* view = GameView::m_sInstance;
    out << "scene: " << (view ? sceneName(view->getCurSceneType()) : "none") << "\n";
    out << "boxes: " << (view ? view->getBoxList().size() : 0) << "\n";
    out << "pay: channel \"" << Pay::getInstance()->getChannelName() << "\", "
        << (Pay::getInstance()->isInitPay() ? "ready" : "not ready") << "\n";
    out << "user centre: market id \"" << QD::UserCenter::getInstance()->getUserMarketId() << "\"\n";
    out << "frames: " << engine::Director::instance().frameCount() << ", game time "
        << engine::Director::instance().gameTime() << " s\n";
    out << std::flush;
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
                                       fromJava(message(cmd.args[0], data, 0));
                                       return true;
                                   });

}  // namespace
