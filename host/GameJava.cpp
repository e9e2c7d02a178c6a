#include "host/GameJava.h"

#include <fstream>
#include <optional>
#include <string_view>

#include "engine/MainThread.h"
#include "engine/Random.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"
#include "kit/NativeInvoker.h"

namespace host {
namespace {

using Kind = engine::InProcessJavaPeer::Kind;

std::string quoted(const std::string& text) {
    rapidjson::Document doc;
    doc.SetString(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), doc.GetAllocator());
    return JsonLoader::jsonToStr(doc);
}

// A host that shows nothing gives no printer: no line is built for it.
void say(const PrintLine& print, std::string_view head, const std::string& text) {
    if (print) print(std::string(head) + text);
}

void answerFromJava(const PrintLine& print, const std::string& text) {
    say(print, "java> ", text);
    NativeInvoker::getInstance()->invokeNativeAsyncCallback(text);
}

void react(const PrintLine& print, const engine::InProcessJavaPeer::Record& record) {
    if (record.kind != Kind::Async && record.kind != Kind::Sync) return;
    // Most messages (the statistics') ask for nothing: their document is not built. The name is
    // read up to its first NUL, as from the document below.
    const std::string_view named(record.eventName.c_str());
    if (named != "backClick" && named != "showAds" && named != "payPay") return;
    auto doc = JsonLoader::stringToJson(record.text);
    if (!doc) return;
    const std::string event = JsonUtils::getString(*doc, "eventName", "");
    const int invokeId = JsonUtils::getInt(*doc, "invokeId", 0);
    const rapidjson::Value* data = JsonUtils::findMember(*doc, "data");
    if (record.kind == Kind::Async && event == "backClick") {
        // An app's Java side asks whether to quit; the host has no dialog to show, so it says so.
        if (print)
            print(
                "java: back key: the app would ask \"Quit the game?\"; \"java exit {}\" answers yes, anything else no");
    } else if (record.kind == Kind::Async && event == "showAds") {
        // Shown, watched to the end and closed, a frame apart.
        engine::MainThread::post([print, invokeId] {
            answerFromJava(print, javaMessage("showAds", R"({"action":1,"msg":"shown"})", invokeId));
            engine::MainThread::post([print, invokeId] {
                answerFromJava(print, javaMessage("showAds", R"({"action":3,"msg":"watched"})", invokeId));
                engine::MainThread::post([print, invokeId] {
                    answerFromJava(print, javaMessage("showAds", R"({"action":2,"msg":"closed"})", invokeId));
                });
            });
        });
    } else if (record.kind == Kind::Sync && event == "payPay") {
        const std::string trade = data ? JsonUtils::getString(*data, "tradeId", "") : "";
        const std::string product = data ? JsonUtils::getString(*data, "productId", "") : "";
        const std::string result = R"({"isSuccess":"true","bIsRecovery":"false","productId":)" + quoted(product) +
                                   R"(,"info":"","tradeId":)" + quoted(trade) + "}";
        engine::MainThread::post([print, result] { fromJava(print, javaMessage("payOnPayFinish", result, 0)); });
    }
}

}  // namespace

std::string javaMessage(const std::string& event, const std::string& data, int invokeId) {
    return R"({"eventName":)" + quoted(event) + R"(,"state":0,"data":)" + data + R"(,"invokeId":)" +
           std::to_string(invokeId) + "}";
}

void fromJava(const PrintLine& print, const std::string& text) {
    say(print, "java> ", text);
    NativeInvoker::getInstance()->invokeAsyncByNative(text);
}

std::string deviceIdOf(const std::string& writableFolder) {
    const std::string path =
        writableFolder + (writableFolder.empty() || writableFolder.back() == '/' ? "" : "/") + "host-device-id";
    std::string id;
    if (std::ifstream in(path); in >> id && id.size() == 16) return id;
    // From the engine's source, so a run given a seed is the same device every time.
    auto& random = engine::Random::instance();
    const char* digits = "0123456789abcdef";
    id.clear();
    for (int i = 0; i < 16; ++i) id += digits[random.uniform(0, 15)];
    std::ofstream(path, std::ios::trunc) << id << "\n";
    return id;
}

std::shared_ptr<engine::InProcessJavaPeer> makeGameJava(PrintLine print) {
    auto java = std::make_shared<engine::InProcessJavaPeer>();
    // Every call is printed as it crosses and none is read back: a record would grow for the whole run.
    java->keepRecords(false);
    java->setSyncAnswer("payChannelName", std::string("dev"));
    java->setSyncAnswer("userCenterGetUid", std::string(""));
    java->setSyncAnswer("userCenterIsSupport", std::string("false"));
    java->setSyncAnswer("userCenterIsLogin", std::string("false"));
    java->setSyncAnswer("payIsNeedRequestDetails", std::string("false"));
    java->setSyncAnswer("checkEnable", std::string("true"));
    // Every other question (statistics, payments) gets an empty answer, which the game drops.
    java->setSyncFallback([](const std::string&) { return std::optional<std::string>(""); });
    java->setObserver([print](const engine::InProcessJavaPeer::Record& record) {
        switch (record.kind) {
        case Kind::Async: say(print, "java< ", record.text); break;
        case Kind::Sync: say(print, "java< sync ", record.text); break;
        case Kind::Answer: say(print, "java< answer ", record.text); break;
        case Kind::StaticWithMap:
        case Kind::Static: say(print, "java< static ", record.cls + "." + record.method); break;
        }
        react(print, record);
    });
    return java;
}

}  // namespace host
