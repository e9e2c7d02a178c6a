#pragma once

#include "kit/LifeCycle.h"

#include <functional>
#include <map>
#include <string>

namespace QD {

// The kind of ad asked for, as Java takes it.
using AdsShowType = int;
enum : AdsShowType {
    AdsShowType_None = 0,  // never sent: the game asks for nothing
    AdsShowType_Interstitial = 1,
    AdsShowType_Video = 2,  // rewarded
};
// An ad event as Java reports it; another number may come too.
using AdsActionType = int;
enum : AdsActionType {
    AdsActionType_Open = 1,
    AdsActionType_Close = 2,
    AdsActionType_Complete = 3,  // watched to the end
    AdsActionType_Other = 4,
};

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
    // Without Java: open, complete (not for an interstitial) and close, within the call.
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
