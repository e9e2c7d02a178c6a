/*
 * Asks a web service for the ad settings of one named entry and keeps them in a single shared
 * object. init first obtains the app's version code, then sends the request; the answer supplies a
 * discount flag, a switch value for the current market and chances that replace the built-in ones.
 * isShowRandAds then draws against those chances.
 */
#include "netkit/AdsRequest.h"

#include "engine/HttpClient.h"
#include "engine/Log.h"
#include "kit/AdsHelper.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/periphery/CommonUtils.h"
#include "netkit/WeakClient.h"

#ifndef WARELOFT_ADS_SWITCH_URL
#define WARELOFT_ADS_SWITCH_URL ""
#endif

namespace QD {

namespace {

const char* kTag = "AdsRequest";

std::string& serviceUrl() {
    static std::string url = WARELOFT_ADS_SWITCH_URL;
    return url;
}

const rapidjson::Value* member(const rapidjson::Value& object, const std::string& name) {
    if (!object.IsObject()) return nullptr;
    // StringRef points at the name without copying it, and the given length spares a search for
    // its end.
    auto it = object.FindMember(rapidjson::StringRef(name.c_str(), name.size()));
    return it == object.MemberEnd() ? nullptr : &it->value;
}

}  // namespace

AdsRequest* AdsRequest::getInstance() {
    static AdsRequest* instance = new AdsRequest;
    return instance;
}

void AdsRequest::setServiceUrl(const std::string& url) { serviceUrl() = url; }
std::string AdsRequest::getServiceUrl() { return serviceUrl(); }

void AdsRequest::clear() {
    _switchValue = 0;
    _discount = false;
    _rand.clear();
    _versionCode = 0;
}

// Each pair is an ad kind and its chance out of 100.
void AdsRequest::initMap() { _rand = {{1, 100}, {2, 40}, {3, 100}, {4, 50}, {5, 50}, {6, 50}, {7, 50}, {8, 0}}; }

void AdsRequest::init(const std::string& name) {
    _switchValue = 0;
    _discount = false;
    // Defaults go in only when the table is empty, so chances already received survive another
    // init.
    if (_rand.empty()) initMap();
    AdsHelper::getInstance()->initVersionCode([this, name] {
        int version = AdsHelper::getInstance()->getVersionCode();
        _versionCode = version > 0 ? version : 10000;
        std::string market = MarketChannelConfMgr::getInstance()->getMarketChannelName();
        // This value stands until an answer is parsed. With no service address or an unreadable
        // body the callback is not run and 100 remains; a parsed answer without an integer for the
        // market turns it into -1.
        if (market == "ios") _switchValue = 100;
        request(name, market, _versionCode, [this, market](const rapidjson::Value* value) {
            const rapidjson::Value* v = value ? member(*value, market) : nullptr;
            _switchValue = v && v->IsInt() ? v->GetInt() : -1;
        });
    });
}

void AdsRequest::request(const std::string& name, const std::string& market, int version, Callback callback) {
    const std::string base = serviceUrl();
    if (base.empty()) {
        engine::logTag(engine::LogLevel::Info, kTag, "no ad-switch service set; nothing asked");
        return;
    }
    auto* http = engine::HttpRequest::make();
    http->setType(engine::HttpRequest::Type::Get);
    // The names come from settings the channel gives: escaped, so they cannot add pairs or a fragment.
    http->setUrl(base + "?name=" + WeakClient::UrlEncode(name) + "&market=" + WeakClient::UrlEncode(market) +
                 "&version=" + std::to_string(version));
    http->setHeaders({"Content-Type: application/json; charset=utf-8"});
    http->setCompletion(
        [this, name, callback = std::move(callback)](engine::HttpClient*, engine::HttpResponse* response) {
        // The result handed to the callback points into this document, so it is valid only during
        // the call.
        rapidjson::Document doc;
        if (!JsonLoader::parseText(doc, response->body())) return;
        const rapidjson::Value* result = nullptr;
        if (doc.IsObject()) {
            for (const auto& m : doc.GetObject()) {
                std::string key(m.name.GetString(), m.name.GetStringLength());
                if (key == "discount") {
                    // Anything but a literal true, such as 1 or "true", clears the flag.
                    _discount = m.value.IsTrue();
                } else if (key == name) {
                    result = &m.value;
                } else if (key == "rand_android") {
                    if (const auto* table = member(m.value, name)) initRand(*table);
                }
            }
        }
        if (callback) callback(result);
    });
    engine::HttpClient::instance().send(http);
    http->release();
}

void AdsRequest::initRand(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    for (const auto& m : value.GetObject()) {
        int type = CommonUtils::strToInt(std::string(m.name.GetString(), m.name.GetStringLength()));
        // Valid entries are merged one by one, so kinds the answer leaves out keep their chance.
        if (type == 0 || !m.value.IsInt()) continue;
        _rand[type] = m.value.GetInt();
    }
}

bool AdsRequest::isShowRandAds(AdsRandType type) {
    // A kind not in the table is entered with chance 0. Against a chance of 40, a draw of 39
    // passes and one of 40 does not.
    auto it = _rand.try_emplace(type, 0).first;
    return static_cast<int>(CommonUtils::getRandom(100)) < it->second;
}

bool AdsRequest::getIsShowAds() {
    // Kind 1 is drawn whenever the switch lets ads through; ads are shown either way.
    if (_switchValue >= _versionCode) isShowRandAds(1);
    return true;
}

}  // namespace QD
