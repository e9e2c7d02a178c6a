#pragma once

#include "framework/ControllerBase.h"

class MiningController : public ControllerBase {
public:
    MiningController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }
};
