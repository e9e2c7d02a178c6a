/*
 * Declares the views at the top and bottom of the tower and the manager of the lights shown when a
 * floor moves. The two views are nodes that build their children in init() and redraw through
 * their virtual methods, so a subclass can replace single steps. The manager is no node: it puts
 * its lights on the tower's animation layer and must take them back itself.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Armature.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/ui/Widget.h"
#include "tower/TowerStatus.h"

class FloorInfoBase;
class SwapFloorLightView;

// The roof over the top floor: the next floor's gold price and, while it can be bought, a hint.
class RoofView : public engine::Node {
public:
    static RoofView* create() { return engine::create<RoofView>(); }
    ~RoofView() override;
    const char* typeName() const override { return "RoofView"; }
    bool init() override;

    virtual void upgrade(int level);
    virtual void onClick();
    virtual void onUpdateRoof();
    virtual void initBg();
    virtual void updateTxt();
    void onUpdateGold();
    void showAnimation();

    int getRoofLevel() const { return _roofLevel; }
    std::int64_t getPrice() const { return _price; }
    engine::Node* getRoot() const { return _root; }
    engine::Node* getCurrentRoof() const { return _currentRoof; }
    static const std::map<int, std::string>& roofStyles();

private:
    // No style has the key -1, so the first upgrade() is sure to draw.
    int _roofLevel = -1;
    std::int64_t _price = 0;
    // Belongs to the loaded layout, and is null when that failed to load.
    engine::Node* _root = nullptr;
    engine::Node* _currentRoof = nullptr;
};

// Under floor 1: closed until the tower opens it, then the way into the mining game.
class BasementView : public engine::Node {
public:
    static BasementView* create() { return engine::create<BasementView>(); }
    const char* typeName() const override { return "BasementView"; }
    bool init() override;

    virtual bool onTouchBegan(const engine::Touch& touch);
    virtual void onTouchMoved(const engine::Touch&) {}
    virtual void onTouchEnded(const engine::Touch& touch);
    virtual void onArmatureEvent(engine::Armature* armature, engine::MovementEvent type, const std::string& movement);
    virtual void initBg();
    virtual void initArmature();

    // Changes the flag alone. Touches follow it at once, but the picture stays until initBg()
    // runs, as it does at the end of showActiveAnimation()'s movement.
    void setActive(bool open) { _open = open; }
    bool isActive() const { return _open; }
    float getBounceHeight() const;
    void showActiveAnimation();
    // Don't keep the pointer: initBg() removes the sprite and makes another.
    engine::Sprite* getBackground() const { return _background; }
    engine::Armature* getArmature() const { return _armature; }

private:
    engine::Sprite* _background = nullptr;
    bool _open = false;
    engine::Armature* _armature = nullptr;
    // Set by onTouchBegan() and used up by onTouchEnded().
    bool _touchInside = false;
};

// The lights over a floor being moved and over the shops of its cooperation group beside it.
class SwapFloorAnimationMgr : public engine::Object {
public:
    static SwapFloorAnimationMgr* create(FloorInfoBase* floor);
    explicit SwapFloorAnimationMgr(FloorInfoBase* floor) : _floor(floor) {}
    ~SwapFloorAnimationMgr() override;
    const char* typeName() const override { return "SwapFloorAnimationMgr"; }

    virtual bool init();
    virtual void onSwapFloor();
    void updateAnimation();
    const std::vector<SwapFloorLightView*>& getLights() const { return _lights; }

private:
    // Held without a reference, so the floor has to outlive this object.
    FloorInfoBase* _floor;
    // Each light carries one reference of this object, given back in the destructor.
    std::vector<SwapFloorLightView*> _lights;
};
