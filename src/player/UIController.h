#pragma once

#include "framework/ControllerBase.h"

class UIController : public ControllerBase {
public:
    static constexpr int kBackItem = 32;

    UIController() = default;
    void init(const std::function<void(int)>& done) override { done(0); }
    // The back key tells Java ("backClick"); the main UI's other items come with the main UI.
    void clickItem(int item, void* data);
};
