/*
 * Hands out the reminder service and the rating object, each made on first request, and forwards
 * offer-wall requests to static Java methods. A service given to setInstance takes the platform's
 * place until the next setInstance.
 */
#include "kit/periphery/LocalNotification.h"

#include "engine/JavaPeer.h"

namespace {

LocalNotification* g_localNotification = nullptr;

// False when no Java peer is installed or when the peer reports that the call failed.
bool callJava(const char* method, const char* signature, const std::vector<engine::JavaPeer::Arg>& args) {
    const std::shared_ptr<engine::JavaPeer> peer = engine::JavaPeer::installed();
    return peer && peer->callStatic(OfferWallCommon::kJavaClass, method, signature, args);
}

}  // namespace

void LocalNotification::setInstance(std::unique_ptr<LocalNotification> service) {
    static std::unique_ptr<LocalNotification> installed;
    // Destroys the service installed before, so pointers to it from getInstance must no longer be
    // used. After null the raw pointer is null too, and the next getInstance builds a platform
    // service.
    installed = std::move(service);
    g_localNotification = installed.get();
}

LocalNotification* LocalNotification::getInstance() {
    if (!g_localNotification) g_localNotification = new LocalNotificationAndroidImpl();
    return g_localNotification;
}

AppRate* AppRate::m_pInstance = nullptr;

AppRate* AppRate::getInstance() {
    if (!m_pInstance) m_pInstance = new AppRate();
    return m_pInstance;
}

OfferWallCommon* OfferWallCommon::INSTANCE = nullptr;

bool OfferWallCommon::refreshPoints() { return callJava("consumeAllBalance", "()V", {}); }

bool OfferWallCommon::openWall(const std::string& text) {
    return callJava("openWall", "(Ljava/lang/String;)V", {text});
}
