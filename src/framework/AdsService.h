#pragma once

#include <functional>

#include "config/GameIds.h"
#include "framework/Port.h"

// A row of the ads table, by its id.
enum class AdPoint : int {};

// What ad call-backs and listeners receive.
enum AdsEvent : int {
    AdsEvent_Open = 1,
    AdsEvent_Close = 2,
    AdsEvent_Other = 3,
    AdsEvent_Complete = 4,
    AdsEvent_Enable = 5,
    AdsEvent_Disable = 6,
    AdsEvent_Fail = 10,
};

// The ads subsystem as the libraries below it ask for it.
class AdsService {
public:
    virtual ~AdsService() = default;
    // Whether the point may show an ad now; withRate also draws the point's chance.
    virtual bool enabled(AdPoint point, bool withRate) = 0;
    // onEvent hears every event of the ad shown.
    virtual void show(AdPoint point, const std::function<void(AdsEvent event)>& onEvent) = 0;
    // The same show for a caller that tells its own point from another one's in the reports.
    virtual void showReportingPoint(AdPoint point,
                                    const std::function<void(AdPoint reported, AdsEvent event)>& onEvent) = 0;
    // Every ad event, for an owner that refreshes its ad buttons while it is open.
    virtual void listen(void* owner, const std::function<void(AdsEvent event)>& onEvent) = 0;
    virtual void stopListening(void* owner) = 0;
};

// Without the ads subsystem no point offers an ad and no event comes.
class NullAdsService final : public AdsService {
public:
    bool enabled(AdPoint, bool) override { return false; }
    void show(AdPoint, const std::function<void(AdsEvent)>&) override {}
    void showReportingPoint(AdPoint, const std::function<void(AdPoint, AdsEvent)>&) override {}
    void listen(void*, const std::function<void(AdsEvent)>&) override {}
    void stopListening(void*) override {}
};

using AdsServicePort = Port<AdsService, NullAdsService>;
