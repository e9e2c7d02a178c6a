/*
 * Connects the game to the account system on the Java side. Requests go out through NativeInvoker,
 * and the results of login and logout come back as messages that are passed to _listener.
 * applicationDidFinishLaunching registers the handlers, so it has to run before such messages can
 * have an effect. _marketId follows the login state even while no listener is set.
 */
#include "kit/UserCenter.h"

#include "kit/JsonUtils.h"
#include "kit/NativeInvoker.h"

namespace QD {

UserCenter* UserCenter::INSTANCE = nullptr;

UserCenter* UserCenter::getInstance() {
    if (!INSTANCE) INSTANCE = new UserCenterJavaStdImpl();
    return INSTANCE;
}

}  // namespace QD

void UserCenterJavaStdImpl::resetInstance() {
    // getInstance stores this type, which makes the downcast valid; deleting null does nothing, so
    // a second reset has no effect.
    delete static_cast<UserCenterJavaStdImpl*>(INSTANCE);
    INSTANCE = nullptr;
}

void UserCenterJavaStdImpl::applicationDidFinishLaunching() {
    auto* bridge = NativeInvoker::getInstance();
    // Asked synchronously, so a user who is already logged in has an id here before the first
    // login message.
    _marketId = bridge->invokeNativeSync("userCenterGetUid", nullptr);

    // The component lives for the whole process, so the listeners may hold it. A message whose
    // state was not 0 carries no data; its members then read as empty.
    bridge->addAsyncListener("userCenterOnLogin", [this](const rapidjson::Value* data, const NativeInvoker::Reply&) {
        // Updated before the listener is told, so that a listener reading the id back gets the new
        // one; logout clears it in the same order.
        _marketId = JsonUtils::getString(data, "uid", "");
        if (_listener) _listener->onLogin(_marketId);
    });
    bridge->addAsyncListener("userCenterOnInited", [this](const rapidjson::Value* data, const NativeInvoker::Reply&) {
        const bool ok = JsonUtils::getString(data, "isSuccess", "") == "true";
        if (_listener) _listener->onInited(ok);
    });
    bridge->addAsyncListener("userCenterOnLoginCancel", [this](const rapidjson::Value*, const NativeInvoker::Reply&) {
        if (_listener) _listener->onLoginCancel();
    });
    bridge->addAsyncListener("userCenterOnLogout", [this](const rapidjson::Value*, const NativeInvoker::Reply&) {
        _marketId.clear();
        if (_listener) _listener->onLogout();
    });
    bridge->addAsyncListener("userCenterOnLoginError",
                             [this](const rapidjson::Value* data, const NativeInvoker::Reply&) {
        const std::string msg = JsonUtils::getString(data, "msg", "");
        if (_listener) _listener->onLoginError(msg);
    });
    bridge->addAsyncListener("userCenterOnLogoutError",
                             [this](const rapidjson::Value* data, const NativeInvoker::Reply&) {
        const std::string msg = JsonUtils::getString(data, "msg", "");
        if (_listener) _listener->onLogoutError(msg);
    });
}

// Returns without a result; success, cancel and error each arrive as a message of their own.
void UserCenterJavaStdImpl::showLogin() {
    NativeInvoker::getInstance()->invokeNativeAsync("userCenterShowLogin", nullptr);
}

void UserCenterJavaStdImpl::loginout() { NativeInvoker::getInstance()->invokeNativeAsync("userCenterLogout", nullptr); }

// Asks Java on each call instead of judging by _marketId.
bool UserCenterJavaStdImpl::isLogin() {
    return NativeInvoker::getInstance()->invokeNativeSync("userCenterIsLogin", nullptr) == "true";
}

bool UserCenterJavaStdImpl::isSupport() {
    return NativeInvoker::getInstance()->invokeNativeSync("userCenterIsSupport", nullptr) == "true";
}
