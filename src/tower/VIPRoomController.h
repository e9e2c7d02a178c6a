#pragma once

#include "framework/ControllerBase.h"

class BoxViewBase;
class VIPRoomInfo;

// The VIP room: buying it, adding slots and sending a stored guest into the elevator.
class VIPRoomController : public ControllerBase {
public:
    VIPRoomController() = default;
    // Takes the taps on its floors from the building controller; ready at once.

    void clickVIPRoom(VIPRoomInfo* room);
    void clickPurchase();
    void clickExpand();
    void clickVIP(BoxViewBase* box, int slot);
};
