#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/Geometry.h"
#include "engine/Node.h"

class GuideStepCfg;
class LightEffectView;
class WidgetCfg;

namespace engine {
class ClippingNode;
namespace ui {
class Widget;
}
}  // namespace engine

// The darkening mask of a tutorial step with its hole over the target; the hole grows past the
// target and settles on it.
class GuideViewBlackBg : public engine::Node {
public:
    static GuideViewBlackBg* create() { return engine::create<GuideViewBlackBg>(); }
    ~GuideViewBlackBg() override;
    const char* typeName() const override { return "GuideViewBlackBg"; }

    void update(float dt) override;
    bool init() override;

    void reset(engine::Node* target, engine::Rect rect, const std::function<void()>& done);
    void showStencil();
    void onShowComplete();
    void removeStencil();

    engine::ClippingNode* getClipping() const { return _clipping; }
    engine::Node* getStencil() const { return _stencil; }
    engine::Node* getScaleDriver() const { return _driver; }
    bool isDone() const { return _done; }

private:
    engine::ClippingNode* _clipping = nullptr;
    engine::Node* _stencil = nullptr;
    engine::Node* _driver = nullptr;
    engine::Node* _target = nullptr;
    engine::Rect _rect;
    std::function<void()> _complete;
    bool _done = false;
};

// The tutorial overlay: one step over the real game, its target found in the tower, the current
// UI view or an open box, the screen darkened around it, an arrow at it and a dialog with the
// step's text. A tap on the target reaches the game as if the overlay were not there; then the
// tutorial moves on.
class GuideViewBase : public engine::Node {
public:
    enum enum_DialogType : int { DIALOG_NPC = 1, DIALOG_ARROW = 2 };

    static GuideViewBase* getInstance();
    // The overlay when one was made, without making it.
    static GuideViewBase* existingInstance();
    // Lets go of the overlay (tests: a fresh engine drops what it was bound to).
    static void destroyInstance();
    ~GuideViewBase() override;
    const char* typeName() const override { return "GuideViewBase"; }
    bool init() override;

    // floor: the floor a floor target is on, 0 for the step's own.
    void showGuide(GuideStepCfg* step, int floor);
    void closeGuide();

    engine::Node* searchTargetView(engine::Node* node, const std::map<int, WidgetCfg*>& path);
    void initTargetRect(engine::Node* node);
    void updateArrow();
    void updateBlackBg();
    void updateDialogView();
    engine::Node* getGuideSrcWidget();
    void onBlackBgComplete();

    bool onTouchBegan(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);
    // Whether a touch falls on the target where it is now.
    bool onTarget(engine::Vec2 location) const;

    engine::Node* getRootNode() const { return _root; }
    GuideStepCfg* getStep() const { return _step; }
    engine::Node* getTargetNode() const { return _target; }
    engine::Rect getTargetRect() const { return _targetRect; }
    // Where the target is now: the overlay moves with the tower it points into.
    engine::Vec2 getTargetCentreOnScreen() const;
    LightEffectView* getArrow() const { return _arrow; }
    engine::Node* getDialog() const { return _dialog; }
    GuideViewBlackBg* getMask() const { return _mask; }
    LightEffectView* getCharacter() const { return _character; }
    bool isActive() const { return _active; }
    bool isReady() const { return _maskReady && _arrowDone && !_settling; }
    // The step waits, hidden, for its target to stand still before it is shown, and again
    // whenever the target moves while shown.
    bool isSettling() const { return _settling; }
    // How long a target must stand still to count as settled.
    static constexpr float kSettleSeconds = 0.3F;
    void update(float dt) override;
    // A box opened over the step since it was shown is still open: the target is out of the
    // finger's reach, so touches are that box's and none moves the tutorial on.
    bool isCovered() const;

private:
    void bindTouches();
    void showTarget();
    // The step's target where it stands now, looked up afresh: the node found when the step was
    // shown may have been replaced (a floor's view) or deleted since.
    engine::Node* locateTarget();
    void startSettling();
    // Whether the target stands where it stood when the step was shown; when not, the step is
    // hidden until it settles again.
    bool targetStill();
    void setMainUIButtons(bool enabled);

    engine::Node* _root = nullptr;
    GuideStepCfg* _step = nullptr;
    engine::Node* _target = nullptr;
    engine::Rect _targetRect;
    engine::Node* _dialogSource = nullptr;
    LightEffectView* _arrow = nullptr;
    engine::Node* _dialog = nullptr;
    GuideViewBlackBg* _mask = nullptr;
    LightEffectView* _character = nullptr;
    bool _maskReady = false;
    bool _arrowDone = false;
    bool _active = false;
    bool _resending = false;
    bool _tapped = false;
    bool _settling = false;
    // The floor a floor step points at (its data, or the step's own number).
    int _floorNumber = 0;
    // Where the target stood at the last look, and for how long it has stood there.
    const engine::Node* _seenTarget = nullptr;
    engine::Rect _seenRect;
    float _stillFor = 0;
    // Counts the steps shown, so a delayed reveal of an earlier step does nothing.
    unsigned _shown = 0;
    // The ids of the boxes open when the step was shown.
    std::vector<int> _boxesUnder;
};
