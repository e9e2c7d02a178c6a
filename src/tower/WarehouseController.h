#pragma once

#include "framework/ControllerBase.h"

class WarehouseController : public ControllerBase {
public:
    WarehouseController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }
};
