/*
 * Forwards each call from the Java side to the singleton that handles it and keeps no state of its
 * own. Messages go to NativeInvoker, settings to the channel configuration or the platform info.
 * The asynchronous entries take their text by value so that it can be moved onward.
 */
#include "kit/JavaEntries.h"

#include "kit/MarketChannelConfMgr.h"
#include "kit/NativeInvoker.h"
#include "kit/PlatFormInfo.h"

namespace kit::java {

void javaInvokeCppAsync(std::string text) { NativeInvoker::getInstance()->invokeAsyncByNative(std::move(text)); }

void cppInvokeJavaAsyncCallback(std::string text) {
    NativeInvoker::getInstance()->invokeNativeAsyncCallback(std::move(text));
}

std::string javaInvokeCppSync(const std::string& text) {
    return NativeInvoker::getInstance()->invokeSyncByNative(text);
}

void marketChannelSetupConfig(const std::string& name, const std::string& value) {
    QD::MarketChannelConfMgr::getInstance()->setConfig(name, value);
}

void platformInfoSetInfo(const std::string& key, const std::string& value) {
    PlatFormInfo::getInstance()->setInfo(key, value);
}

}  // namespace kit::java
