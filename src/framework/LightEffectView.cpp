/*
 * Loads skeletal animations stored under light_effect/ and plays them for gold and material
 * pick-ups, floor swaps and effects chosen by name. The init of an animation view formats a path
 * and hands it to initArmature, which creates the armature and routes its movement events to the
 * view's virtual onArmatureEvent. showAction, show and changeAction use that armature directly, so
 * they need an init that returned true. Gold and material views report a finished movement to a
 * callback, while LightEffectView runs its callback once and then leaves the scene. The gold text
 * view has no armature and animates a label instead.
 */
#include "framework/LightEffectView.h"

#include <cstdio>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/ui/Widgets.h"
#include "framework/Utils.h"
#include "framework/ViewHelper.h"

namespace {

// Key in Configures::infos of the text that setAddVal puts before the percentage.
constexpr int kTextId = 21201;

}  // namespace

// The old armature goes first, so a failed creation leaves _armature null and not the former
// animation.
bool ArmatureAnimationBase::initArmature(const char* path, const char* name) {
    if (_armature) {
        _armature->removeFromParent();
        _armature = nullptr;
    }
    // snprintf cuts each path to 127 characters plus the terminator. A path of
    // "light_effect/gold_mov" gives "light_effect/gold_mov.png", ".plist" and ".xml".
    char image[128] = {0};
    char sheet[128] = {0};
    char data[128] = {0};
    std::snprintf(image, sizeof image, "%s.png", path);
    std::snprintf(sheet, sizeof sheet, "%s.plist", path);
    std::snprintf(data, sizeof data, "%s.xml", path);
    engine::Armatures::loadFiles(image, sheet, data);
    engine::Armature* armature = engine::Armature::create(name);
    if (!armature) return false;
    // The handler holds a bare this, which fits because the armature becomes this node's child.
    // The call is virtual, so a subclass's override gets the event.
    armature->setMovementHandler(
        [this](engine::Armature* a, engine::MovementEvent e, const std::string& m) { onArmatureEvent(a, e, m); });
    addChild(armature);
    _armature = armature;
    return true;
}

const std::map<int, int>& GoldReceiveAnimation::actions() {
    // GOLD_ACTION_STOP has no entry because showAction handles it before the lookup.
    static const std::map<int, int> table = {{GOLD_ACTION_DROP, 0}, {GOLD_ACTION_FLY, 1}};
    return table;
}

bool GoldReceiveAnimation::init() {
    if (!ArmatureAnimationBase::init()) return false;
    char path[128] = {0};
    std::snprintf(path, sizeof path, "light_effect/%s", "gold_mov");
    return initArmature(path, "gold_mov");
}

// Replaces the callback on each call, so passing an empty one silences later events. A number that
// is neither stop nor in the table leaves the armature as it was, yet is still recorded and later
// reported.
void GoldReceiveAnimation::showAction(int action, const Callback& callback) {
    if (action == GOLD_ACTION_STOP) {
        _armature->stop();
    } else if (auto it = actions().find(action); it != actions().end()) {
        _armature->playIndex(it->second, -1, -1);
    }
    _action = action;
    _callback = callback;
}

void GoldReceiveAnimation::onArmatureEvent(engine::Armature*, engine::MovementEvent type, const std::string&) {
    if (type == engine::MovementEvent::Complete && _callback) {
        Callback callback = _callback;  // it may replace itself
        callback(this, _action);
    }
}

const std::map<int, std::string>& MaterialReceiveAnimation::actions() {
    static const std::map<int, std::string> table = {{MATERIAL_ACTION_DROP, "drop"},
                                                     {MATERIAL_ACTION_STAND, "stand"},
                                                     {MATERIAL_ACTION_CLICK, "click"},
                                                     {MATERIAL_ACTION_FLY, "fly"}};
    return table;
}

bool MaterialReceiveAnimation::init() {
    if (!ArmatureAnimationBase::init()) return false;
    char path[128] = {0};
    std::snprintf(path, sizeof path, "light_effect/%s", "goods_mov");
    // The icon is hung on a bone of the armature, so the armature must be made first. A missing
    // bone or icon does not fail init.
    if (!initArmature(path, "goods_mov")) return false;
    initMaterialIcon();
    return true;
}

// Puts the material's own icon into the "goods" bone as display 1. The bone is set to -1
// beforehand and stays there when no icon could be made.
void MaterialReceiveAnimation::initMaterialIcon() {
    engine::Bone* bone = _armature ? _armature->bone("goods") : nullptr;
    if (!bone) return;
    engine::Sprite* icon = ViewHelper::getMaterialIcon(_materialId, false);
    bone->showDisplay(-1, true);
    if (icon) {
        bone->addDisplay(icon, 1);
        bone->showDisplay(1, true);
    }
    bone->setAnchor({0.5F, 0.5F});
}

// Works as in GoldReceiveAnimation, but picks the movement by name: MATERIAL_ACTION_CLICK plays
// "click".
void MaterialReceiveAnimation::showAction(int action, const Callback& callback) {
    if (action == MATERIAL_ACTION_STOP) {
        _armature->stop();
    } else if (auto it = actions().find(action); it != actions().end()) {
        _armature->play(it->second, -1, -1);
    }
    _action = action;
    _callback = callback;
}

void MaterialReceiveAnimation::onArmatureEvent(engine::Armature*, engine::MovementEvent type, const std::string&) {
    if (type == engine::MovementEvent::Complete && _callback) {
        // The copy keeps the running function alive if the callback calls showAction, which
        // assigns _callback.
        Callback callback = _callback;
        callback(this, _action);
    }
}

const std::map<int, std::string>& SwapFloorLightView::actions() {
    static const std::map<int, std::string> table = {{SWAP_LIGHT_SHOW, "floor_mov"}, {SWAP_LIGHT_GOLD, "floor_mov2"}};
    return table;
}

bool SwapFloorLightView::init() {
    if (!ArmatureAnimationBase::init()) return false;
    char path[128] = {0};
    std::snprintf(path, sizeof path, "light_effect/%s", "floor_mov");
    return initArmature(path, "floor_mov");
}

// The gold icon shows only with SWAP_LIGHT_GOLD. It is null until setAddVal first makes it, so the
// first gold action plays without it. The last argument, 1, makes the movement loop.
void SwapFloorLightView::showAction(int action) {
    if (_goldIcon) _goldIcon->setVisible(action == SWAP_LIGHT_GOLD);
    if (action == SWAP_LIGHT_STOP) {
        _armature->stop();
    } else if (auto it = actions().find(action); it != actions().end()) {
        _armature->play(it->second, -1, 1);
    }
    _action = action;
}

// Call showAction(SWAP_LIGHT_GOLD) first, since under another action the value is dropped, not
// kept for later. Icon and text are made on the first accepted call and reused afterwards.
void SwapFloorLightView::setAddVal(float fraction) {
    if (_action != SWAP_LIGHT_GOLD) return;
    if (!_goldIcon) {
        _goldIcon = ViewHelper::getMaterialIcon(ResourceId_Gold, false);
        // Nothing is stored when the icon cannot be made, so the next call tries again.
        if (!_goldIcon) return;
        addChild(_goldIcon);
        _goldIcon->setPosition(80, 211);
    }
    if (!_addText) {
        _addText = engine::ui::Text::create("0", "font/W9.TTF", 50);
        _addText->setAnchor({0.0F, 0.5F});
        _addText->setAlignment(engine::HAlign::Right);
        const engine::Size icon = _goldIcon->contentSize();
        // As a child of the icon, the text is hidden and shown with it. Its left-middle anchor
        // sits on the icon's right edge: for a 60 by 40 icon that is (60, 20).
        _goldIcon->addChild(_addText);
        _addText->setPosition(icon.width, icon.height * 0.5F);
    }
    const std::string& label = cfgAt(Configures::infos, static_cast<InfoKey>(kTextId));
    char text[128] = {0};
    // The cast drops the decimals: 0.256 becomes 25.6, then 25, and prints as "25%" after the
    // label.
    std::snprintf(text, sizeof text, "%s%d%%", label.c_str(), static_cast<int>(fraction * 100));
    _addText->setText(text);
}

// Does nothing before setAddVal has made the icon, and the next showAction decides the visibility
// anew.
void SwapFloorLightView::setAddValVisible(bool visible) {
    if (_goldIcon) _goldIcon->setVisible(visible);
}

// The name serves both as the file stem under light_effect/ and as the armature's name, so the two
// must match.
bool LightEffectView::init() {
    if (!ArmatureAnimationBase::init()) return false;
    char path[128] = {0};
    std::snprintf(path, sizeof path, "%s%s", "light_effect/", _name.c_str());
    return initArmature(path, _name.c_str());
}

// Plays movement 0 and keeps the loop choice for changeAction.
void LightEffectView::show(bool loop) {
    _loop = loop;
    _armature->playIndex(0, -1, loop ? 1 : 0);
}

void LightEffectView::changeAction(int movement) { _armature->playIndex(movement, -1, _loop ? 1 : 0); }

void LightEffectView::onArmatureEvent(engine::Armature*, engine::MovementEvent type, const std::string&) {
    if (type != engine::MovementEvent::Complete) return;
    // Off the animation's own dispatch: the effect may be removed, and with it its animation.
    engine::runAction(
        this, engine::action::sequence({engine::action::delay(0), engine::action::call([this] { onComplete(this); })}));
}

// The callback is moved out and the member cleared before the call, so it runs at most once.
// retain keeps this node alive if the callback removes it, for instance through closeView; release
// must stay last, as it may free the node.
void LightEffectView::onComplete(engine::Node*) {
    std::function<void()> complete = std::move(_complete);
    _complete = nullptr;
    retain();
    if (complete) complete();
    removeFromParent();
    release();
}

// Leaves early without running the completion callback.
void LightEffectView::closeView() { removeFromParent(); }

bool GoldReceiveTextView::init() {
    if (!engine::Node::init()) return false;
    _label = engine::Label::bitmap("font/num_h.fnt", "0");
    if (!_label) return false;
    _label->setAnchor({0.5F, 0.5F});
    // Starts 30 below the node's origin; the move by 50 in show ends it at 20 above.
    _label->setPosition(0, -30);
    addChild(_label);
    char text[128] = {0};
    std::snprintf(text, sizeof text, "+%s", Utils::translate<std::string>(_amount).c_str());
    _label->setText(text);
    return true;
}

// Pops the label to 1.4 times its size and back, waits, then lifts it: 0.2 + 0.2 + 0.15 + 1.0 =
// 1.55 seconds. The actions run on the label, and the last step removes the whole node.
void GoldReceiveTextView::show() {
    using namespace engine::action;
    engine::runAction(_label, sequence({scaleTo(0.2F, 1.4F), scaleTo(0.2F, 1.0F), delay(0.15F), moveBy(1.0F, {0, 50}),
                                        call([this] { onActionComplete(); })}));
}

void GoldReceiveTextView::onActionComplete() { removeFromParent(); }
