#pragma once

#include "framework/ControllerBase.h"
#include "tower/TowerStatus.h"

class BoxViewBase;
class BuildableFloorInfo;
class RoughInfo;

// Turns the rough floor the player tapped into a floor under decoration: type box, design box,
// confirmation, payment.
class DecoratingController : public ControllerBase {
public:
    DecoratingController() = default;
    // Nothing to prepare: ready at once.

    void clickRough(RoughInfo* rough);
    void clickSelectDecorateType(BoxViewBase* box, DecorateFloorType type);
    void clickDecorateRoughFloor(BoxViewBase* box, BuildableFloorInfo* design);

    // The remembered rough floor while it is still a rough floor of the loaded tower.
    RoughInfo* getRough() const;

private:
    // False when the tower changed while the payment was offered.
    bool decorate(int boxId, int designCfgId);

    int _roughUid = 0;
};
