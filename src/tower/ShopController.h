#pragma once

#include "framework/ControllerBase.h"

class ShopController : public ControllerBase {
public:
    ShopController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }
};
