// Replies of the services beside the game server, each read by the code that asks for it: the HTTP
// layers answer in-process with the input. The first byte picks the service:
//   0 the ad switch (its switch value, discount flag and random-ad table),
//   1 a command's reply, 2 the latest versions of the update check (then its list, as recorded).
// Every input starts from fresh clients and leaves no request, holder or answer behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/HttpClient.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "kit/AdsHelper.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "netkit/AdsRequest.h"
#include "netkit/CommanderClient.h"
#include "netkit/QDHttpClient.h"
#include "netkit/Updater.h"
#include "netkit/VersionManager.h"

namespace {

// The ads component without Java: its version code is 101 at once.
class PlainAds final : public QD::AdsHelper {
public:
    PlainAds() = default;
};

PlainAds plainAds;
std::string body;
// The kit client's requests, held back from the wire and answered here.
std::vector<QDHttpRequest*> held;

constexpr const char* kRecordedList =
    R"({"app":{"ver":3,"url":"http://x/app"},"res":[{"ver":12,"s":5,"url":"http://x/12.zip"},{"ver":10},{"ver":11,"s":7},"junk"]})";

void quiet() {
    engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
}

void answerHeld(const std::string& text) {
    std::vector<QDHttpRequest*> requests;
    requests.swap(held);
    for (QDHttpRequest* request : requests) {
        auto* response = new QDHttpResponse(request);
        response->responseData() = text;
        response->setResult(true, 200, "");
        if (request->getCallback()) request->getCallback()(QDHttpClient::getInstance(), response);
        else if (request->getTarget() && request->getSelector())
            (request->getTarget()->*request->getSelector())(QDHttpClient::getInstance(), response);
        response->release();
        request->release();
    }
}

void settle() {
    for (int i = 0; i < 8 && (engine::MainThread::pending() > 0 || engine::HttpClient::instance().inFlight() > 0); ++i)
        engine::MainThread::runPending();
    if (engine::HttpClient::instance().inFlight() != 0) std::abort();
}

void adSwitch() {
    auto* ads = QD::AdsRequest::getInstance();
    ads->clear();
    ads->init("wareloft");
    settle();
    // Unreadable: the switch stays as the start set it. Readable: the market's integer in the app's
    // member (the last of that name), else -1.
    int expected = 0;
    rapidjson::Document doc;
    if (JsonLoader::parseText(doc, body)) {
        expected = -1;
        const rapidjson::Value* app = nullptr;
        if (doc.IsObject())
            for (const auto& m : doc.GetObject())
                if (std::string(m.name.GetString(), m.name.GetStringLength()) == "wareloft") app = &m.value;
        if (app && app->IsObject()) {
            auto dev = app->FindMember("dev");
            if (dev != app->MemberEnd() && dev->value.IsInt()) expected = dev->value.GetInt();
        }
    }
    if (ads->getSwitchValue() != expected) std::abort();
    for (int type = 0; type < 10; ++type) (void)ads->isShowRandAds(type);
    (void)ads->getIsShowAds();
    ads->clear();
}

void command() {
    auto client = CommanderClient::create("http://commands.invalid/run");
    rapidjson::Document document(rapidjson::kObjectType);
    document.AddMember("who", "fuzz", document.GetAllocator());
    int calls = 0;
    client->request("tool.run", document, [&calls](int state, std::unique_ptr<rapidjson::Document> reply) {
        ++calls;
        if (state != CommanderClient::kUnanswered && (!reply || !reply->IsObject())) std::abort();
    });
    settle();
    if (calls != 1) std::abort();
}

void latestVersion() {
    int calls = 0;
    {
        StdVersionChecker checker;
        checker.checkUpdateInfo("http://updates.invalid", "dev", [&calls](std::unique_ptr<VersionUpdateInfo> info) {
            ++calls;
            if (!info || info->state < VersionUpdateInfo::UP_TO_DATE || info->state > VersionUpdateInfo::FAILED)
                std::abort();
        });
        settle();
        answerHeld(body);
        // A newer version asks for the list next.
        answerHeld(kRecordedList);
        settle();
    }
    if (!held.empty() || calls != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet();
    QD::AdsHelper::INSTANCE = &plainAds;
    QD::AdsRequest::setServiceUrl("http://ads.invalid/switch");
    engine::HttpClient::instance().setTransport([](const engine::HttpRequest&) {
        engine::HttpClient::Answer answer;
        answer.body = body;
        return answer;
    });
    QDHttpClient::getInstance()->setRequestFilter([](QDHttpRequest* request) {
        request->retain();
        held.push_back(request);
        return false;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: adSwitch(); break;
    case 1: command(); break;
    default: latestVersion(); break;
    }
    return 0;
}
