#pragma once

#include "engine/Armature.h"
#include "engine/ui/Widget.h"
#include "framework/UIViewBase.h"
#include "mining/MiningStatus.h"

// The auto-mining HUD: gold, diamonds, the stamina with its refill countdown, and the buttons to
// leave, buy stamina, dig by hand, manage miners, upgrade tools and play the slot machine.
class MiningUIView : public UIViewBase {
public:
    static MiningUIView* create() { return engine::create<MiningUIView>(); }
    const char* typeName() const override { return "MiningUIView"; }
    bool init() override;

    void onBtnClick(engine::ui::Widget* sender);
    void updateUI();
    void updateSinew();
};

// The manual-mining HUD: time left, boxes won, and the energy bar (crazy time in crazy mode)
// whose touch enters crazy mode.
class MiningManualUIView : public UIViewBase {
public:
    static MiningManualUIView* create() { return engine::create<MiningManualUIView>(); }
    const char* typeName() const override { return "MiningManualUIView"; }
    bool init() override;

    void onBtnClick(engine::ui::Widget* sender);
    void updateUI(MiningStatus status);
    void updateProgressBar(float ratio);
    void updateTimer(long seconds);

    engine::Armature* getFullEnergyArmature() const { return _fullEnergy; }

private:
    engine::Armature* _fullEnergy = nullptr;
};
