#pragma once

#include "config/GameIds.h"
#include "framework/ControllerBase.h"

class BoxViewBase;
class FloorInfoBase;

// What the player does with the elevator and what happens when the car delivers: floor
// selection, VIP guests used or stored, cancelling, deliveries with their rewards and effects,
// the ads offered after a visitor, and the upgrade.
class ElevatorController : public ControllerBase {
public:
    ElevatorController() = default;
    ~ElevatorController() override;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }

    void clickElevator();
    void cancelElevatorTask();
    void onMoveElevator(int state);
    void onMoveElevatorToFloor(int number);
    void onMoveElevatorToHall();
    void onResidentInFloor();
    void showElevatorAds(FloorInfoBase* floor);
    bool startAdsEffect(FloorInfoBase* floor);
    void handleAdsEffect(int number, ElevatorTaskAdsEffectType effect);
    void clickElevatorLevel();
    void clickUpgradeElevator(BoxViewBase* box);
};
