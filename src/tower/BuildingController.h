#pragma once

#include <functional>

#include "framework/ControllerBase.h"

class BoxViewBase;
class DecoratingFloorInfo;
class FloorInfoBase;
class ResidentInfo;

// Tower-level actions: buying the next floor at the roof, taps on floors, the basement, finishing
// a decoration for diamonds, moving a floor, turning a floor back into a rough one, the to-do
// floor and the tips at five and six floors. It changes the tower only after a payment has been
// made.
class BuildingController : public ControllerBase {
public:
    using Callback = std::function<void()>;
    // A paid action's call-back: false when its target changed, and the payment is given back.
    using Applied = std::function<bool()>;

    BuildingController() = default;
    ~BuildingController() override;
    // Reports the player's level (the tower's floor count) to the statistics collector, then is
    // ready.
    void init(const std::function<void(int)>& done) override;

    void clickRoof();
    void clickFloor(FloorInfoBase* floor, void* node = nullptr);
    void clickBasement();
    bool checkFastBuildWithAds(FloorInfoBase* floor) { return false; }
    void clickFastBuildFloor(FloorInfoBase* floor, bool flag = false);
    void clickMoveFloor(BoxViewBase* box, FloorInfoBase* floor);
    void onMoveFloor(bool up);
    void clickFinishMoveFloor();
    void clickRedecorateFloor(BoxViewBase* box, FloorInfoBase* floor);
    void clickTodo();
    void showNotificationTips();

    DecoratingFloorInfo* getFastDecorateFloor() const;
    FloorInfoBase* getMovingFloor() const;

private:
    void pay(const Applied& applied, int id, long count);
    void onFloorBought();

    int _fastDecorateUid = 0;
    int _movingUid = 0;
};
