#pragma once

#include <functional>

#include "framework/ControllerBase.h"

class StatsController : public ControllerBase {
public:
    StatsController() = default;
    // Ready at once; the statistics model then records the play (once it is linked).
    void init(const std::function<void(int)>& done) override;
    // One more game entry today; nothing while no statistics model exists.
    void incEnterGameCount();

    struct Links {
        std::function<bool()> hasModel;
        std::function<void()> onInit;
        std::function<void()> countEntry;
    };
    static Links& links();
};
