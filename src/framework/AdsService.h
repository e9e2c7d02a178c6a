#pragma once

#include <functional>

#include "framework/Port.h"

// A row of the ads table, by its id.
enum class AdPoint : int {};

// The ads subsystem as the libraries below it ask for it.
class AdsService {
public:
    virtual ~AdsService() = default;
    // Whether the point may show an ad now; withRate also draws the point's chance.
    virtual bool enabled(AdPoint point, bool withRate) = 0;
    // onEvent hears every event of the ad shown.
    virtual void show(AdPoint point, const std::function<void(int event)>& onEvent) = 0;
};

// Without the ads subsystem no point offers an ad.
class NullAdsService final : public AdsService {
public:
    bool enabled(AdPoint, bool) override { return false; }
    void show(AdPoint, const std::function<void(int)>&) override {}
};

using AdsServicePort = Port<AdsService, NullAdsService>;
