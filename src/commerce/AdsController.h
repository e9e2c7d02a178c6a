#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "commerce/AdsInfo.h"
#include "framework/ControllerBase.h"

// The game's ad points: whether a point may show an ad now, the show itself through the kit's ad
// service with one result per show, availability reports to listeners, and the counting of
// completed shows in the ad model. Ready at once; then it checks its shows every second.
class AdsController : public ControllerBase {
public:
    using Callback = std::function<void(int point, int recordId, AdsEvent event)>;
    using Listener = std::function<void(AdsStyles style, AdsEvent event)>;

    struct AdsCtlData {
        int id = 0;
        bool active = false;
        int point = 0;
        Callback callback;
        int64_t waitDeadline = 0;
        int64_t expiry = 0;
        bool completed = false;
        bool closed = false;
    };

    AdsController();
    ~AdsController() override;
    void init(const std::function<void(int)>& done) override;

    bool checkEnable(int point, bool withRate);
    int showAds(int point, const Callback& callback, bool withWaiting);
    void addEventListener(void* owner, const Listener& listener);
    void removeEventListener(void* owner);

    void onSDKEvent(int action, int recordId);
    void onEvent(AdsEvent event, int recordId);
    void onCheckTimer(void*);
    void checkAdsLoad();
    AdsCtlData* createData();

    bool SDKEnable(AdsStyles style);
    void incCount(int point);
    AdsCtlData* getData(int recordId);
    void dispathEvent(AdsStyles style, AdsEvent event);

    int getCheckTimer() const { return _checkTimer; }
    std::size_t getRecordCount() const { return _records.size(); }

    // The ad service's show type for an ad kind (QD::AdsShowType).
    static int showTypeOf(int style);
    // The ad event of one of the service's actions.
    static AdsEvent eventOf(int action);

private:
    int _checkTimer = 0;
    int _recordCounter = 0;
    std::map<void*, Listener> _listeners;
    std::vector<std::unique_ptr<AdsCtlData>> _records;
    std::map<int, bool> _availability;
};
