/*
 * Defines a login component's interface, whose defaults do nothing or report no login, and the
 * Android implementation that getInstance creates behind it. Callers work through the base
 * pointer, while the implementation adds the user type and its conversion to and from a stored
 * name.
 */
#pragma once

#include "kit/LifeCycle.h"

#include <string>

// Settings store the name from getUserMarketName, such as "mqq", not these numbers.
enum QQUserType : int {
    QQ_USER_WEIXIN = 0,
    QQ_USER_MQQ = 1,
    QQ_USER_VISITOR = 2,
};

// A listener overrides just the events it needs, as each default ignores its arguments.
class MobileQQCenterListener {
public:
    virtual ~MobileQQCenterListener() = default;
    virtual void onQQInited(bool success) { (void)success; }
    virtual void onQQAutoAuth(bool success, std::string msg) {
        (void)success;
        (void)msg;
    }
    virtual void onQQLogin(std::string uid) { (void)uid; }
    virtual void onQQLoginCancel() {}
    virtual void onQQLogout() {}
    virtual void onQQLoginError(std::string msg) { (void)msg; }
    virtual void onQQLogoutError(std::string msg) { (void)msg; }
};

// The QQ, WeChat or visitor login. This platform offers none of them: the component only keeps
// the user type and the stored setting "q_u_t".
class MobileQQCenter : public QD::LifeCycle {
public:
    static MobileQQCenter* getInstance();
    static MobileQQCenter* m_sInstance;

    // The pointer is not owned: the component never deletes it, and null, the initial value, means
    // no listener.
    void setListener(MobileQQCenterListener* listener) { _listener = listener; }
    MobileQQCenterListener* getListener() const { return _listener; }

    void applicationDidFinishLaunching() override {}
    virtual void autoAuth() {}
    virtual void showLogin(QQUserType type) { (void)type; }
    virtual void loginout() {}
    virtual bool isLogin() { return false; }
    virtual bool isSupport() { return false; }
    // The type alone says nothing about a login; isLogin answers that separately.
    virtual QQUserType getUserType() { return QQ_USER_MQQ; }
    virtual std::string getUserMarketId() { return {}; }
    virtual std::string getUserMarketName() { return {}; }
    // Virtual because resetInstance deletes the implementation through a base pointer.
    virtual ~MobileQQCenter() = default;
    virtual void init() {}

    // A fresh process, for tests.
    static void resetInstance();

protected:
    MobileQQCenter() = default;
    MobileQQCenterListener* _listener = nullptr;
};

class MobileQQCenterAndroidImpl : public MobileQQCenter {
public:
    static constexpr const char* kUserTypeKey = "q_u_t";

    void autoAuth() override;
    // Does nothing, so autoAuth has no effect even when the stored type is "visitor".
    void showLogin(QQUserType type) override { (void)type; }
    void loginout() override;
    bool isLogin() override { return false; }
    bool isSupport() override { return false; }
    QQUserType getUserType() override { return _userType; }
    std::string getUserMarketId() override { return _marketId; }
    std::string getUserMarketName() override;
    // Called once by getInstance, right after construction.
    void init() override { applicationDidFinishLaunching(); }

    void setUserMarketName(const std::string& name);
    void setLocalUserType();

private:
    // Lets getInstance reach the private constructor, which keeps other code from making a second
    // component.
    friend class MobileQQCenter;
    MobileQQCenterAndroidImpl() = default;
    std::string _marketId;
    // Until setUserMarketName changes it, getUserMarketName gives "mqq".
    QQUserType _userType = QQ_USER_MQQ;
};
