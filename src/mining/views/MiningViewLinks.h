#pragma once

#include <functional>

// Calls from the mining views into subsystems above the mining library; filled at start-up by
// whoever owns them. An empty link means the subsystem is absent and the button does nothing.
struct MiningViewLinks {
    // SlotsController::clickShowSlotsBox.
    std::function<void()> showSlotsBox;

    static MiningViewLinks& get() {
        static MiningViewLinks links;
        return links;
    }
};
