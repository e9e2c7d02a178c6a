/*
 * Answers ad requests by asking Java, over base versions that finish within the call. getInstance
 * creates AdsJavaStdImpl, which packs the ad type into a JSON object and sends it through
 * NativeInvoker; the reported action then reaches the caller's function with its own tag.
 */
#include "kit/AdsHelper.h"

#include "kit/JsonUtils.h"
#include "kit/NativeInvoker.h"

#include <memory>

namespace QD {

AdsHelper* AdsHelper::INSTANCE = nullptr;

AdsHelper* AdsHelper::getInstance() {
    if (!INSTANCE) INSTANCE = new AdsJavaStdImpl();
    return INSTANCE;
}

void AdsHelper::resetInstance() {
    // The cast matches the class getInstance creates, and deleting null does nothing.
    delete static_cast<AdsJavaStdImpl*>(INSTANCE);
    INSTANCE = nullptr;
}

void AdsHelper::initVersionCode(std::function<void()> callback) {
    _versionCode = 101;
    if (callback) callback();
}

void AdsHelper::showAds(AdsShowType type, ShowCallback callback, int tag) {
    if (!callback) return;
    callback(AdsActionType_Open, tag);
    // With tag 7 a video reports (1, 7), (3, 7), (2, 7); an interstitial skips the middle one.
    if (type != AdsShowType_Interstitial) callback(AdsActionType_Complete, tag);
    callback(AdsActionType_Close, tag);
}

}  // namespace QD

namespace {

rapidjson::Document typeDoc(QD::AdsShowType type) {
    rapidjson::Document doc;
    doc.SetObject();
    JsonUtils::addInt(doc, doc, "type", type);
    return doc;
}

}  // namespace

void AdsJavaStdImpl::initVersionCode(std::function<void()> callback) {
    // Without a function nothing is asked, so the version code stays as it was.
    if (!callback) return;
    NativeInvoker::getInstance()->invokeNativeAsync("getCode", nullptr, [callback](const rapidjson::Value* data) {
        // The component outlives every answer: it is never destroyed in the game.
        if (QD::AdsHelper::INSTANCE)
            static_cast<AdsJavaStdImpl*>(QD::AdsHelper::INSTANCE)->_versionCode =
                JsonUtils::getInt(data, "versionCode", 10000);
        // Runs after the code is stored, so the function can already read it.
        callback();
    });
}

void AdsJavaStdImpl::showAds(QD::AdsShowType type, ShowCallback callback, int tag) {
    if (!callback) return;
    rapidjson::Document doc = typeDoc(type);
    NativeInvoker::getInstance()->invokeNativeAsync("showAds", &doc, [callback, tag](const rapidjson::Value* data) {
        // An answer without an action gives 0, which matches no named action.
        const int action = JsonUtils::getInt(data, "action", 0);
        (void)JsonUtils::getString(data, "msg", "");
        callback(action, tag);
    });
}

bool AdsJavaStdImpl::checkEnable(QD::AdsShowType type) {
    rapidjson::Document doc = typeDoc(type);
    // Only the exact text "true" enables ads.
    return NativeInvoker::getInstance()->invokeNativeSync("checkEnable", &doc) == "true";
}
