#pragma once

#include "framework/ControllerBase.h"
#include "tower/TowerStatus.h"

class BoxViewBase;
class BuildableFloorInfo;
class BuildingInfo;
class RoughInfo;

// Turns the rough floor the player tapped into a floor under decoration: type box, design box,
// confirmation, payment.
class DecoratingController : public ControllerBase {
public:
    DecoratingController() = default;
    ~DecoratingController() override;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override;

    void clickRough(RoughInfo* rough);
    void clickSelectDecorateType(BoxViewBase* box, DecorateFloorType type);
    void clickDecorateRoughFloor(BoxViewBase* box, BuildableFloorInfo* design);

    // The remembered rough floor while it is still a rough floor of the loaded tower.
    RoughInfo* getRough() const;
    // A save load replaces every floor.
    void clearRememberedFloors() {
        _rough = nullptr;
        _tower = nullptr;
    }

private:
    // False when the tower changed while the payment was offered.
    bool decorate(BoxViewBase* box, BuildableFloorInfo* design);
    void watchRemovals();

    RoughInfo* _rough = nullptr;
    // The tower the rough floor belongs to; a load brings a new one.
    const BuildingInfo* _tower = nullptr;
};
