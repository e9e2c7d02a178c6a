/*
 * Declares the nodes that play light effects, built on a shared base that holds one armature and
 * receives its events. Each is made through create, which passes the constructor's arguments, and
 * init then loads what the node shows. After that, callers start a movement with showAction or
 * show. The gold and material views stay in place when a movement ends and tell their callback,
 * whereas LightEffectView and GoldReceiveTextView remove themselves.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/Armature.h"
#include "engine/Node.h"

namespace engine {
class Label;
class Sprite;
namespace ui {
class Text;
}
}  // namespace engine

// A node that shows one skeletal animation of "light_effect/" and hears its movement events.
class ArmatureAnimationBase : public engine::Node {
public:
    const char* typeName() const override { return "ArmatureAnimationBase"; }
    // Does no loading; a subclass calls it first and then initArmature with its own path.
    bool init() override { return true; }
    // The base ignores events; subclasses that care about the end of a movement override this.
    virtual void onArmatureEvent(engine::Armature* armature, engine::MovementEvent type, const std::string& movement) {
        (void)armature;
        (void)type;
        (void)movement;
    }
    // Registers "<path>.png", "<path>.plist" and "<path>.xml" and shows the animation of that
    // name at the origin, replacing one held before; false when it cannot be made.
    bool initArmature(const char* path, const char* name);
    // Null before initArmature has succeeded, and after a call that failed.
    engine::Armature* getArmature() const { return _armature; }

protected:
    // A plain pointer to a child node: the node tree keeps the armature alive, so removing it
    // elsewhere would leave this pointer stale.
    engine::Armature* _armature = nullptr;
};

// Drop plays movement 0 and fly movement 1, so these values are not movement indexes; actions()
// translates them.
enum enum_GoldAnimationAction : int { GOLD_ACTION_STOP = 0, GOLD_ACTION_DROP = 1, GOLD_ACTION_FLY = 2 };

// The gold pick-up animation. When a movement completes, the callback gets this view and the last
// action asked for, so one function can chain drop into fly.
class GoldReceiveAnimation : public ArmatureAnimationBase {
public:
    using Callback = std::function<void(GoldReceiveAnimation*, int action)>;
    static GoldReceiveAnimation* create() { return engine::create<GoldReceiveAnimation>(); }
    const char* typeName() const override { return "GoldReceiveAnimation"; }
    bool init() override;
    // The callback stays set after it has run and is called again at the next Complete event,
    // until another showAction replaces it.
    void showAction(int action, const Callback& callback);
    void onArmatureEvent(engine::Armature* armature, engine::MovementEvent type, const std::string& movement) override;
    int getAction() const { return _action; }
    // Action number to movement number.
    static const std::map<int, int>& actions();

private:
    // Starts at 0, the same value as GOLD_ACTION_STOP, as nothing plays before the first
    // showAction.
    int _action = 0;
    Callback _callback;
};

// Each value but stop has a movement name in MaterialReceiveAnimation::actions(); a new value
// needs an entry there to play.
enum enum_MaterialAnimationAction : int {
    MATERIAL_ACTION_STOP = 0,
    MATERIAL_ACTION_DROP = 1,
    MATERIAL_ACTION_STAND = 2,
    MATERIAL_ACTION_CLICK = 3,
    MATERIAL_ACTION_FLY = 4,
};

// The material pick-up animation, which shows the icon of one material inside the moving armature.
class MaterialReceiveAnimation : public ArmatureAnimationBase {
public:
    using Callback = std::function<void(MaterialReceiveAnimation*, int action)>;
    static MaterialReceiveAnimation* create(int materialId) {
        return engine::create<MaterialReceiveAnimation>(materialId);
    }
    // The id is stored before init runs, because init picks the icon by it.
    explicit MaterialReceiveAnimation(int materialId) : _materialId(materialId) {}
    const char* typeName() const override { return "MaterialReceiveAnimation"; }
    bool init() override;
    void showAction(int action, const Callback& callback);
    void onArmatureEvent(engine::Armature* armature, engine::MovementEvent type, const std::string& movement) override;
    // Called by init once the armature exists; returns without effect when there is no armature or
    // no "goods" bone.
    void initMaterialIcon();
    int getAction() const { return _action; }
    int getMaterialId() const { return _materialId; }
    // The uid of the shop floor that dropped it, for whoever collects it.
    int getShopUid() const { return _shopUid; }
    void setShopUid(int uid) { _shopUid = uid; }
    static const std::map<int, std::string>& actions();

private:
    int _materialId;
    int _shopUid = 0;
    int _action = 0;
    Callback _callback;
};

// Show and gold play different movements of the same armature, and only gold lets the added value
// appear.
enum enum_FloorSwapLightAction : int { SWAP_LIGHT_STOP = 0, SWAP_LIGHT_SHOW = 1, SWAP_LIGHT_GOLD = 2 };

// The light on a floor during a swap, with an optional gold icon and percentage. It overrides no
// event method, so a finished movement is not reported.
class SwapFloorLightView : public ArmatureAnimationBase {
public:
    static SwapFloorLightView* create() { return engine::create<SwapFloorLightView>(); }
    const char* typeName() const override { return "SwapFloorLightView"; }
    bool init() override;
    void showAction(int action);
    // Only while the gold action shows: the text of entry 21201 and the fraction in per cent.
    void setAddVal(float fraction);
    void setAddValVisible(bool visible);
    int getAction() const { return _action; }
    // Null until setAddVal has run under the gold action; the same holds for getAddText.
    engine::Sprite* getGoldIcon() const { return _goldIcon; }
    engine::ui::Text* getAddText() const { return _addText; }
    static const std::map<int, std::string>& actions();

private:
    int _action = 0;
    engine::Sprite* _goldIcon = nullptr;
    // A child of _goldIcon, not of this view, so it depends on the icon staying in place.
    engine::ui::Text* _addText = nullptr;
};

// An effect chosen by name that removes itself once a movement completes. Use show to start it,
// changeAction to switch movement, and closeView to end it early.
class LightEffectView : public ArmatureAnimationBase {
public:
    static LightEffectView* create(const std::string& name) { return engine::create<LightEffectView>(name); }
    explicit LightEffectView(std::string name) : _name(std::move(name)) {}
    const char* typeName() const override { return "LightEffectView"; }
    bool init() override;
    void show(bool loop);
    // Takes a movement index and keeps the loop choice of the last show; before any show it plays
    // without looping.
    void changeAction(int movement);
    // Holds one callback, so a second call replaces the first. It runs just before the view is
    // removed.
    void setCompleteFun(const std::function<void()>& callback) { _complete = callback; }
    void onArmatureEvent(engine::Armature* armature, engine::MovementEvent type, const std::string& movement) override;
    // Public, but normally reached from onArmatureEvent; the sender is unused.
    void onComplete(engine::Node* sender);
    void closeView();
    const std::string& getName() const { return _name; }

private:
    std::string _name;
    std::function<void()> _complete;
    bool _loop = false;
};

// The rising "+N" over a gold pick-up.
class GoldReceiveTextView : public engine::Node {
public:
    static GoldReceiveTextView* create(std::int64_t amount) { return engine::create<GoldReceiveTextView>(amount); }
    explicit GoldReceiveTextView(std::int64_t amount) : _amount(amount) {}
    const char* typeName() const override { return "GoldReceiveTextView"; }
    // The amount is turned into text here, once; nothing updates the label later.
    bool init() override;
    void show();
    // The last step of show's sequence, which takes the node and its label off the scene.
    void onActionComplete();
    engine::Label* getLabel() const { return _label; }

private:
    std::int64_t _amount;
    engine::Label* _label = nullptr;
};
