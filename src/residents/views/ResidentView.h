#pragma once

#include <memory>

#include <map>
#include <string>
#include <vector>

#include "engine/Armature.h"
#include "engine/Node.h"

class LightEffectView;
class ResidentInfo;
class ResidentTalkTipsView;
class ResidentTipsView;

// The figure of a resident or of the avatar: a dressed armature borrowed from the pool while
// shown, with a little life by state (strolling in the room, walking off a floor, standing in the
// elevator, posing in a box). Tips and bubbles hang on the root container, the armature on a
// container of its own whose x scale is the facing, so turning never mirrors a text.
class ResidentView : public engine::Node {
public:
    enum enum_ResidentState : int {
        STATE_NONE = 0,
        STATE_ROOM = 1,
        STATE_ELEVATOR = 2,
        STATE_VISITOR = 3,
        STATE_BOX = 4,
        STATE_RANKING = 5,
        STATE_PLAYER_INFO = 6,
        STATE_AVATAR_CHOICE = 7,
        STATE_SHOP_PORTRAIT = 8,
        STATE_STILL = 9,
        STATE_FIND_GAME = 10,
    };
    enum enum_ArmatureAction : int {
        ACTION_STAND = 1,
        ACTION_WALK = 2,
        ACTION_SMILE = 3,
        ACTION_DANCE = 4,
        ACTION_CHEER = 5,
        ACTION_MINING_L = 6,
        ACTION_MINING_D = 7,
        ACTION_SLEEP = 8,
    };
    enum enum_ResidentTalkType : int {
        TALK_NULLWORK = 1,
        TALK_UNHAPPY = 2,
        TALK_HAPPY = 3,
        TALK_DREAM = 4,
        TALK_EXHIBIT_E = 5,
        TALK_EXHIBIT_F = 6,
        TALK_WORK = 7,
        TALK_REST = 8,
        TALK_FIND = 9,
        TALK_FIND_WRONG = 10,
    };
    static const std::map<int, std::string>& ARMATURE_NAME();
    // Points a second of walking, by design resolution (480 and 1080 wide).
    static constexpr float WALK_SPEED[2] = {40.5F, 90.0F};

    static constexpr int kRootZ = 100;
    static constexpr int kArmatureTag = 1000;
    static constexpr int kCheerLightTag = 10;
    static constexpr int kVIPLightTag = 2000;
    static constexpr int kTipsTag = 3000;
    static constexpr int kTalkActionTag = 3000;

    explicit ResidentView(ResidentInfo* resident);
    // A figure that keeps its own resident: for a box whose records may be replaced (a list
    // refresh) while the figure still animates.
    explicit ResidentView(std::unique_ptr<ResidentInfo> own);
    ~ResidentView() override;
    const char* typeName() const override { return "ResidentView"; }
    bool init() override;
    // A negative scale turns the figure, not its tips.
    void setScaleX(float scale) override;

    virtual void addTips(int number);
    virtual void addTips(int materialId, int count);
    virtual void removeTips();
    virtual void onArmatureEvent(engine::Armature* armature, engine::MovementEvent type, const std::string& movement);

    void entryState(int state);
    void setViewEnable(bool enable);
    void setMaxOffsetX(float width);
    void playArmature(int action, int loop);
    void changeDress(const std::vector<int>& skins);
    void updateDress();
    void changeBone(int type, int skinId);
    void walk(float x);
    float getRoomRandomPosX();
    void closeTalkTips();
    bool getIsVIP() const;
    void showVIPLight();
    void showCheerLight();

    ResidentInfo* getResident() const { return _resident; }
    int getState() const { return _state; }
    int getCurrentAction() const { return _action; }
    int getCurrentLoop() const { return _loop; }
    float getMaxOffsetX() const { return _maxOffsetX; }
    float getFacing() const;
    engine::Node* getRootContainer() const { return _root; }
    engine::Node* getArmatureContainer() const { return _armatureContainer; }
    engine::Armature* getArmature() const { return _armature; }
    ResidentTipsView* getTipsView() const { return _tips; }
    ResidentTalkTipsView* getTalkView() const { return _talk; }

protected:
    void checkState();
    void checkTalk();
    void showArmature();
    void closeArmature();
    void onWalkEnd();
    void onChangeDressEvent();
    void setFacing(float facing);
    void playByDream();

    std::unique_ptr<ResidentInfo> _own;
    ResidentInfo* _resident = nullptr;
    engine::Node* _root = nullptr;
    engine::Node* _armatureContainer = nullptr;
    engine::Armature* _armature = nullptr;
    int _state = STATE_NONE;
    int _action = ACTION_STAND;
    int _loop = 1;
    float _maxOffsetX = 0.0F;
    ResidentTipsView* _tips = nullptr;
    ResidentTalkTipsView* _talk = nullptr;
    LightEffectView* _cheerLight = nullptr;
};
