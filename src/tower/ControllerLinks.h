#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/OptionalLink.h"

class BoxViewBase;
class FloorInfoBase;
class ResidentInfo;
class ShopInfo;

// What the floor and resident controllers ask of the subsystems above them (ads, the own tower's
// view, the recruitment box); what they tell the achievements goes through TowerEvents. Payment
// goes through PlayerAccount::pay like every tower payment. An empty entry is a
// subsystem not linked yet: its step is skipped.
struct ControllerLinks {
    using AdsCallback = std::function<void(int event)>;

    // ResidentController::setResidentWork and clickEmploy; optional: the resident controller fills
    // them while it exists.
    OptionalLink<void(BoxViewBase*, ResidentInfo*, ShopInfo*, int post)> setResidentWork;
    OptionalLink<void(BoxViewBase*)> clickEmploy;

    // Ads: AdsController::checkEnable and showAds.
    std::function<bool(int point, bool withRate)> adsEnabled;
    std::function<void(int point, const AdsCallback& onEvent)> showAds;
    // AdsController::addEventListener and removeEventListener: every ad event, for an owner that
    // refreshes its ad buttons while it is open.
    std::function<void(void* owner, const AdsCallback& onEvent)> addAdsListener;
    std::function<void(void* owner)> removeAdsListener;

    // showAds for the elevator, whose call-back names the ad point it reports on.
    using PointAdsCallback = std::function<void(int point, int event)>;
    std::function<void(int point, const PointAdsCallback& onEvent)> showPointAds;

    // The elevator: the own-tower view's moveElevator, and the ad-effect box's typed show.
    std::function<void(int state)> moveElevator;
    std::function<void(BoxViewBase* box, FloorInfoBase* floor, int effect, const std::string& text,
                       const std::function<void()>& ok, const std::function<void()>& cancel)>
        showEffectBox;

    // EmployTypeBoxView::showAnimation on the recruitment types box.
    std::function<void(BoxViewBase*)> showEmployAnimation;

    static ControllerLinks& get() {
        static ControllerLinks links;
        return links;
    }
};
