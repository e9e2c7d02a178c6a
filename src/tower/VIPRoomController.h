#pragma once

#include "framework/ControllerBase.h"

class VIPRoomController : public ControllerBase {
public:
    VIPRoomController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }
};
