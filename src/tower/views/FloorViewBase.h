#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Textures.h"
#include "tower/TowerStatus.h"

class FloorInfoBase;
class LightEffectView;
class ResidentInfo;
class BatchFloorTxt;
class UserBuildingView;

// One floor of the tower: the shaft slice beside it, its bar, name and number, the sign of a floor
// not yet activated, its residents and visitors. Pooled sprites are held only while enabled (on
// screen); they live in the pool's batches, placed in floor-container coordinates.
class FloorViewBase : public engine::Node {
public:
    explicit FloorViewBase(FloorInfoBase* floor);
    ~FloorViewBase() override;
    const char* typeName() const override { return "FloorViewBase"; }

    bool init() override;
    virtual void onActiveFloor();
    virtual void setFloorEnable(bool on);
    virtual bool onFloorClick();
    virtual void removeFloor();
    virtual void addResident(ResidentInfo* resident, bool show);
    virtual void removeResident(ResidentInfo* resident);
    virtual engine::Node* getResidentView(ResidentInfo* resident);
    virtual void addVisitor(engine::Node* visitor, bool vip);
    virtual void updateFloorViewPos();
    virtual void onActiveFloorAnimationFinish();
    virtual void onStartFindGame(ResidentInfo* avatar);
    virtual void onEndFindGame();
    virtual void addFloorName();
    virtual void removeFloorName();
    virtual void addFloorBar();
    virtual void removeFloorBar();
    virtual void addElevatorBg();
    virtual void removeElevatorBg();
    virtual void setFloorNumVisible(bool visible);
    virtual void addFloorNum();
    virtual void removeFloorNum();
    virtual void addUnactivatedView();
    virtual void removeUnactivatedView();

    FloorInfoBase* getFloor() const { return _floor; }
    bool isFloorEnable() const { return _enabled; }
    int getFloorType() const { return _floorType; }
    std::uint64_t getFloorCfgId() const { return _floorCfgId; }
    // floor height x (number - 1): where the floor stands in the floor container.
    float getBaseY() const;
    engine::Sprite* getElevatorBg() const { return _elevatorBg; }
    engine::Sprite* getFloorNameSprite() const { return _floorName; }
    engine::Sprite* getFloorBarSprite() const { return _floorBar; }
    engine::Sprite* getUnactivatedSprite() const { return _unactivated; }
    BatchFloorTxt* getFloorNumTxt() const { return _floorNum; }
    const std::map<ResidentInfo*, engine::Node*>& getResidentViews() const { return _residentViews; }
    engine::Node* getFindGameView() const { return _findGameView; }
    LightEffectView* getActivationEffect() const { return _activationEffect; }

    // The own tower's view while the own-tower scene is current, else null.
    static UserBuildingView* ownTowerView();

protected:
    void nameAfterFloor();
    engine::Node* createResidentView(ResidentInfo* resident);
    // Where residents, visitors and the find-game figure stand, in node coordinates.
    engine::Vec2 residentPlace() const;
    // The point bars and texts are centred on: (floor width + rooms width x 0.85, base + floor height x 0.95).
    engine::Vec2 barPlace() const;

    engine::Size _viewSize;
    engine::Size _roomsSize;
    engine::Size _floorSize;
    FloorInfoBase* _floor;
    bool _enabled = false;
    engine::Sprite* _elevatorBg = nullptr;
    engine::Sprite* _floorName = nullptr;
    engine::Sprite* _floorBar = nullptr;
    engine::Sprite* _unactivated = nullptr;
    BatchFloorTxt* _floorNum = nullptr;
    bool _floorNumShown = false;
    // The number _floorNumText spells, made when the floor's number changes, not at each showing.
    int _floorNumFor = std::numeric_limits<int>::min();
    std::string _floorNumText;
    int _floorType = 0;
    std::uint64_t _floorCfgId = 0;
    std::map<ResidentInfo*, engine::Node*> _residentViews;
    engine::Node* _findGameView = nullptr;
    LightEffectView* _activationEffect = nullptr;
};

// A floor whose picture is a sprite of the bottom batch, kept while the view lives.
class FloorStaticBgView : public FloorViewBase {
public:
    using FloorViewBase::FloorViewBase;
    ~FloorStaticBgView() override;
    const char* typeName() const override { return "FloorStaticBgView"; }
    bool init() override;
    void removeFloor() override;
    void updateFloorViewPos() override;
    virtual void initStaticBg();
    engine::Sprite* getStaticBg() const { return _staticBg; }

protected:
    engine::Sprite* _staticBg = nullptr;
};

// A floor whose picture is a texture of its own, loaded while the floor is on screen and dropped
// from the cache when it leaves, behind a pooled placeholder until it arrives.
class FloorDynamicBgView : public FloorViewBase {
public:
    using FloorViewBase::FloorViewBase;
    ~FloorDynamicBgView() override;
    const char* typeName() const override { return "FloorDynamicBgView"; }
    void setFloorEnable(bool on) override;
    void removeFloor() override;
    void updateFloorViewPos() override;
    virtual void onFloorImgLoaded(engine::Texture* texture);
    virtual void setFloorImgEnable(bool on);
    virtual void setFloorNormalBgVisible(bool visible);
    engine::Sprite* getFloorImg() const { return _floorImg; }
    engine::Sprite* getNormalBg() const { return _normalBg; }

protected:
    engine::Sprite* _normalBg = nullptr;
    bool _imgEnabled = false;
    engine::Sprite* _floorImg = nullptr;
    // This floor's picture loads not yet answered.
    std::vector<std::uint64_t> _floorImgLoads;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
