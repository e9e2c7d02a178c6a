#pragma once

#include "framework/ControllerBase.h"

class BoxViewBase;
class VIPRoomInfo;

// The VIP room: buying it, adding slots and sending a stored guest into the elevator.
class VIPRoomController : public ControllerBase {
public:
    VIPRoomController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }

    void clickVIPRoom(VIPRoomInfo* room);
    void clickPurchase();
    void clickExpand();
    void clickVIP(BoxViewBase* box, int slot);
};
