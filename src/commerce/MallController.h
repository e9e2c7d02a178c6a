#pragma once

#include <functional>

#include "framework/ControllerBase.h"

class MallController : public ControllerBase {
public:
    MallController() = default;
    // Ready at once; the purchases are prepared afterwards.
    void init(const std::function<void(int)>& done) override;

    // The resource-package manager and the purchase flow, once the mall subsystem links them.
    struct Links {
        std::function<void()> initPackages;
        std::function<void()> initPurchases;
    };
    static Links& links();
};
