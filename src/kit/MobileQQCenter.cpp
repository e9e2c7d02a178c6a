/*
 * Creates the single login component on first use and translates its user type to and from the
 * text kept in settings. setUserMarketName changes only memory; setLocalUserType then stores it,
 * while loginout empties the stored text and leaves the type in memory.
 */
#include "kit/MobileQQCenter.h"

#include "engine/Settings.h"

MobileQQCenter* MobileQQCenter::m_sInstance = nullptr;

MobileQQCenter* MobileQQCenter::getInstance() {
    if (!m_sInstance) {
        m_sInstance = new MobileQQCenterAndroidImpl();
        m_sInstance->init();
    }
    return m_sInstance;
}

void MobileQQCenter::resetInstance() {
    // Pointers handed out earlier dangle after this; the next getInstance builds a new component.
    delete m_sInstance;
    m_sInstance = nullptr;
}

void MobileQQCenterAndroidImpl::autoAuth() {
    if (engine::Settings::instance().getString(kUserTypeKey, "") == "visitor") showLogin(QQ_USER_VISITOR);
}

void MobileQQCenterAndroidImpl::loginout() { engine::Settings::instance().setString(kUserTypeKey, ""); }

std::string MobileQQCenterAndroidImpl::getUserMarketName() {
    switch (_userType) {
    case QQ_USER_WEIXIN: return "weixin";
    case QQ_USER_MQQ: return "mqq";
    case QQ_USER_VISITOR: return "visitor";
    }
    return {};
}

void MobileQQCenterAndroidImpl::setUserMarketName(const std::string& name) {
    // An unknown name leaves the type as it was.
    if (name == "visitor") _userType = QQ_USER_VISITOR;
    else if (name == "weixin") _userType = QQ_USER_WEIXIN;
    else if (name == "mqq") _userType = QQ_USER_MQQ;
}

void MobileQQCenterAndroidImpl::setLocalUserType() {
    engine::Settings::instance().setString(kUserTypeKey, getUserMarketName());
}
