#pragma once

#include <functional>

#include "framework/ControllerBase.h"

// Starts the usage statistics at start-up (reports the stored days, counts this entry) and
// counts the returns to the foreground.
class StatsController : public ControllerBase {
public:
    StatsController() = default;
    // Ready at once; then the statistics model reports and records this start-up.
    void init(const std::function<void(int)>& done) override;
    // One more game entry today; nothing while no statistics model exists.
    void incEnterGameCount();
};
