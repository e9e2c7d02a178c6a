#pragma once

#include "kit/LifeCycle.h"

#include <string>

// What the game hears of the channel's account service; every operation does nothing unless
// overridden.
class UserCenterListener {
public:
    virtual void onInited(bool success) { (void)success; }
    virtual void onLogin(std::string uid) { (void)uid; }
    virtual void onLoginCancel() {}
    virtual void onLogout() {}
    virtual void onLoginError(std::string msg) { (void)msg; }
    virtual void onLogoutError(std::string msg) { (void)msg; }

protected:
    ~UserCenterListener() = default;
};

namespace QD {

// The market channel's own login, done by the Java side.
class UserCenter : public LifeCycle {
public:
    static UserCenter* getInstance();
    static UserCenter* INSTANCE;

    void setListener(UserCenterListener* listener) { _listener = listener; }
    UserCenterListener* getListener() const { return _listener; }
    void init() {}

    virtual void showLogin() = 0;
    virtual void loginout() = 0;
    virtual bool isLogin() = 0;
    virtual bool isSupport() = 0;
    virtual std::string getUserMarketId() = 0;

protected:
    UserCenter() = default;
    ~UserCenter() = default;
    UserCenterListener* _listener = nullptr;
};

}  // namespace QD

class UserCenterJavaStdImpl final : public QD::UserCenter {
public:
    // Asks Java for the user's market id and starts listening for its login events.
    void applicationDidFinishLaunching() override;
    void showLogin() override;
    void loginout() override;
    bool isLogin() override;
    bool isSupport() override;
    std::string getUserMarketId() override { return _marketId; }

    // A fresh process, for tests: the next getInstance builds a new component.
    static void resetInstance();

private:
    friend class QD::UserCenter;
    UserCenterJavaStdImpl() = default;
    ~UserCenterJavaStdImpl() = default;
    std::string _marketId;
};
