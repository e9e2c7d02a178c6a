#pragma once

#include "framework/ControllerBase.h"

class BoxViewBase;
class HouseInfo;

// The player's actions on house floors: the house box, beds, moving, redecorating, hiring and
// enlarging.
class HouseController : public ControllerBase {
public:
    HouseController() = default;
    // Takes the taps on its floors from the building controller; ready at once.

    void clickHouse(HouseInfo* house);
    void clickBedGrid(BoxViewBase* box, HouseInfo* house, int bed);
    void clickRedecorateHouse(BoxViewBase* box, HouseInfo* house);
    void clickMoveHouse(BoxViewBase* box, HouseInfo* house);
    void clickEmploy(BoxViewBase* box);
    void clickExpandHouse(HouseInfo* house);

    // No house is expanded for an ad.
    bool checkAdsExpand(HouseInfo*) { return false; }
    void clickExpandHouseWithAds(HouseInfo*) {}
};
