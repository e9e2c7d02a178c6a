#pragma once

#include <functional>

#include "framework/ControllerBase.h"

// The tutorial's controller. At start-up it brings up the own tower with the main UI and is ready
// once the tower's resources are in.
class GuideController : public ControllerBase {
public:
    GuideController() = default;
    void init(const std::function<void(int)>& done) override;

    // The tutorial's own start-up work (the avatar of a new player, the current step), run by the
    // tutorial subsystem once it is linked.
    struct Links {
        std::function<void()> prepare;
        std::function<void()> runCurrentStep;
    };
    static Links& links();
};
