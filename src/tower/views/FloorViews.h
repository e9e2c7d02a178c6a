#pragma once

#include "engine/Armature.h"
#include "engine/ui/Widgets.h"
#include "tower/views/FloorViewBase.h"

class BatchFloorProgress;
class BatchFloorTimerView;
class BatchFloorTxt;
class LightEffectView;

class FloorRoughView : public FloorStaticBgView {
public:
    using FloorStaticBgView::FloorStaticBgView;
    const char* typeName() const override { return "FloorRoughView"; }
};

// Under decoration: the working effect, and a bar with the time left while on screen.
class FloorDecoratingView : public FloorStaticBgView {
public:
    using FloorStaticBgView::FloorStaticBgView;
    ~FloorDecoratingView() override;
    const char* typeName() const override { return "FloorDecoratingView"; }
    bool init() override;
    void setFloorEnable(bool on) override;
    void updateFloorViewPos() override;
    void removeFloor() override;
    virtual void onStep(void*);

    BatchFloorProgress* getProgress() const { return _progress; }
    BatchFloorTimerView* getCountdown() const { return _countdown; }
    int getStepTimerId() const { return _stepTimer; }

private:
    void releaseWidgets();

    int _stepTimer = 0;
    BatchFloorProgress* _progress = nullptr;
    BatchFloorTimerView* _countdown = nullptr;
    LightEffectView* _effect = nullptr;
};

// A house: its residents at home and the beds taken over the beds there are.
class FloorHouseView : public FloorDynamicBgView {
public:
    using FloorDynamicBgView::FloorDynamicBgView;
    ~FloorHouseView() override;
    const char* typeName() const override { return "FloorHouseView"; }
    bool init() override;
    void setFloorEnable(bool on) override;
    void updateFloorViewPos() override;
    void removeFloor() override;
    virtual void updateResientNum();

    BatchFloorProgress* getBar() const { return _bar; }
    BatchFloorTxt* getText() const { return _text; }

private:
    void releaseWidgets();

    BatchFloorProgress* _bar = nullptr;
    BatchFloorTxt* _text = nullptr;
};

// The VIP room, drawn as the hall where the avatar and the stored VIP guests stand.
class FloorHallView : public FloorStaticBgView {
public:
    using FloorStaticBgView::FloorStaticBgView;
    const char* typeName() const override { return "FloorHallView"; }
    bool init() override;
    void onStartFindGame(ResidentInfo* avatar) override;
    void onEndFindGame() override;
    void onUserChangeProfile();
    ResidentInfo* getAvatar() const { return _avatar; }

private:
    ResidentInfo* _avatar = nullptr;
};

// The warehouse: its level and an animation now and then.
class FloorWarehouseView : public FloorStaticBgView {
public:
    using FloorStaticBgView::FloorStaticBgView;
    ~FloorWarehouseView() override;
    const char* typeName() const override { return "FloorWarehouseView"; }
    bool init() override;
    void setFloorEnable(bool on) override;
    void updateFloorViewPos() override;
    void updateLvTxt();
    void initArmature();
    void playArmature();
    engine::ui::Text* getLevelText() const { return _levelText; }
    engine::Armature* getArmature() const { return _armature; }

private:
    engine::ui::Text* _levelText = nullptr;
    engine::Armature* _armature = nullptr;
};
