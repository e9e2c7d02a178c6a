#pragma once

#include "kit/LifeCycle.h"

#include <functional>
#include <map>
#include <string>

namespace QD {

// The kind of ad asked for: 2 rewarded video, 1 interstitial.
using AdsShowType = int;
// An ad event as Java reports it: 2 closed, 3 watched to the end, 1 and 4 further events.
using AdsActionType = int;

class AdsHelper : public LifeCycle {
public:
    using ShowCallback = std::function<void(AdsActionType action, int tag)>;

    static AdsHelper* getInstance();
    static AdsHelper* INSTANCE;

    virtual void init() {}
    virtual int initChannelName() { return 0; }
    virtual void onCallback(AdsActionType action, std::string msg) {
        (void)action;
        (void)msg;
    }
    virtual bool addData(ShowCallback callback, int tag) {
        (void)callback;
        (void)tag;
        return false;
    }
    virtual void removeData(int tag) { (void)tag; }
    // Without Java: the version code 101, then the function at once.
    virtual void initVersionCode(std::function<void()> callback);
    // Without Java: actions 1, 3 (not for type 1) and 2, within the call.
    virtual void showAds(AdsShowType type, ShowCallback callback, int tag);
    virtual bool checkEnable(AdsShowType type) {
        (void)type;
        return true;
    }

    int getVersionCode() const { return _versionCode; }

    // A fresh process, for tests.
    static void resetInstance();

protected:
    AdsHelper() = default;
    ~AdsHelper() = default;
    int _versionCode = 0;
    std::map<int, ShowCallback> _callbacks;
};

}  // namespace QD

class AdsJavaStdImpl final : public QD::AdsHelper {
public:
    void initVersionCode(std::function<void()> callback) override;
    void showAds(QD::AdsShowType type, ShowCallback callback, int tag) override;
    bool checkEnable(QD::AdsShowType type) override;

private:
    friend class QD::AdsHelper;
    AdsJavaStdImpl() = default;
    ~AdsJavaStdImpl() = default;
};
