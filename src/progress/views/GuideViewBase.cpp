/*
 * Shows one tutorial step at a time: a touch layer with an optional dark mask that leaves a hole
 * over the target, an arrow, a dialog and a character. showGuide hangs _root into the container of
 * the target and keeps it hidden; update waits until the target has stopped moving, and showTarget
 * then reveals the parts. A tap on the target is sent again so that the game receives it, and the
 * controller is asked for the next step afterwards. _shown numbers the steps shown, so that a
 * delayed call left over from an earlier step does nothing. The views are looked up again at each
 * stage, because the game may rebuild them in between.
 */
#include "progress/views/GuideViewBase.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "config/AchievementCfg.h"
#include "config/CheckedMap.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Input.h"
#include "engine/RenderTexture.h"
#include "engine/TableView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/GameView.h"
#include "framework/LightEffectView.h"
#include "framework/ViewHelper.h"
#include "player/views/UserMainUIView.h"
#include "progress/GuideController.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/views/BuildingView.h"
#include "tower/views/FloorViewBase.h"
#include "tower/views/RoofBasementViews.h"
#include "framework/BoxViewBase.h"
#include "framework/UIViewBase.h"

namespace {

// An alpha of 150 out of 255 lets about 41 percent of the game show through the mask.
constexpr engine::Colour kMaskColour{26, 26, 26, 150};
// This layer is used as a stencil, so its shape counts and its colour is not seen.
constexpr engine::Colour kHoleColour{255, 255, 255, 255};
constexpr int kTopmost = INT_MAX;
// Drawing order inside _root: the mask lies lowest, then the dialog, the character and the arrow.
constexpr int kMaskLayer = 100;
constexpr int kDialogLayer = 200;
constexpr int kCharacterLayer = 220;
constexpr int kArrowLayer = 300;
// A wait below this counts as none, and settling starts within showGuide itself.
constexpr float kNoWait = 1.1920929e-7F;
// Marks the delayed reveal, so that it can be stopped without touching other actions on _root.
constexpr int kRevealTag = 0x6775;

// Target kinds of a step.
enum GuideTargetKind : int { GuideTarget_None = 1, GuideTarget_Tower = 2, GuideTarget_UIView = 3, GuideTarget_Box = 4 };
// Widget kinds of a path level whose result is an entry of the found widget.
constexpr int kTableCell = 5;
constexpr int kListItem = 4;

engine::Size screenSize() { return engine::Director::instance().windowSize(); }

engine::Vec2 centre(const engine::Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

// An unknown style throws instead of leaving the step without its text.
const char* dialogName(int style) {
    switch (style) {
    case GuideViewBase::DIALOG_NPC: return "textbox_npc";
    case GuideViewBase::DIALOG_ARROW: return "arrowbox";
    default: throw std::out_of_range(kCfgKeyNotFound);
    }
}

// The one place that holds the singleton pointer. getInstance fills it, existingInstance only
// reads it and destroyInstance empties it.
GuideViewBase*& instanceSlot() {
    static GuideViewBase* instance = nullptr;
    return instance;
}

UserMainUIView* mainUI() {
    // Not made here: the overlay may close while the game's views are being taken down.
    GameView* game = GameView::m_sInstance;
    return game ? dynamic_cast<UserMainUIView*>(game->getCurUIView()) : nullptr;
}

}  // namespace

// ---- mask ----

GuideViewBlackBg::~GuideViewBlackBg() {
    if (_stencil) _stencil->release();
}

bool GuideViewBlackBg::init() {
    if (!engine::Node::init()) return false;
    // The opening animation runs on this node, which draws nothing, and update copies its scale to
    // the stencil. The stencil itself is handed to the clipping node and is not added as a child.
    _driver = engine::Node::create();
    addChild(_driver);
    return true;
}

// Starting again before the opening has finished replaces the callback, so the earlier one is
// never called. The target may be null; the rect then gives the hole.
void GuideViewBlackBg::reset(engine::Node* target, engine::Rect rect, const std::function<void()>& done) {
    _target = target;
    _rect = rect;
    _complete = done;
    enableUpdate();
    _done = false;
    showStencil();
}

void GuideViewBlackBg::showStencil() {
    // The stencil first: the clipping node goes with its parent's reference.
    removeStencil();
    if (_clipping) {
        _clipping->removeFromParent();
        _clipping = nullptr;
    }
    const engine::Size screen = screenSize();
    _clipping = engine::ClippingNode::create();
    _clipping->setContentSize(screen);
    _clipping->setAnchor({0, 0});
    // Inverted clipping draws the dark layer everywhere except inside the stencil, which makes the
    // stencil the hole.
    _clipping->setInverted(true);
    addChild(_clipping);
    _clipping->addChild(engine::ColourLayer::create(kMaskColour, screen.width, screen.height));

    engine::Node* stencil = nullptr;
    // A widget gives a hole in its own shape. Other targets, or a clone that fails, get a plain
    // rectangle of the target's size.
    if (auto* widget = dynamic_cast<engine::ui::Widget*>(_target)) stencil = ViewHelper::cloneWidget(widget);
    if (!stencil) stencil = engine::ColourLayer::create(kHoleColour, _rect.size.width, _rect.size.height);
    stencil->setIgnoreAnchor(false);
    // Anchored in the middle so that the hole grows from the centre of the target and not from a
    // corner.
    stencil->setAnchor({0.5F, 0.5F});
    stencil->setPosition(centre(_rect));
    stencil->setScale(0.001F);
    // The mask holds its own reference, which removeStencil or the destructor gives back.
    stencil->retain();
    _stencil = stencil;
    _clipping->setStencil(stencil);

    _driver->setScale(0.001F);
    _driver->setContentSize(_rect.size);
    engine::stopActions(_driver);
    // The hole overshoots and then settles: for a target 200 wide it grows to 290 within 0.41
    // seconds and shrinks to 200 in another 0.1.
    engine::runAction(
        _driver, engine::action::sequence({engine::action::scaleTo(0.41F, 1.45F), engine::action::scaleTo(0.1F, 1.0F),
                                           engine::action::call([this] { onShowComplete(); })}));
}

void GuideViewBlackBg::update(float) {
    if (!_done && _stencil) _stencil->setScale(_driver->scaleX(), _driver->scaleY());
}

void GuideViewBlackBg::onShowComplete() {
    // Updates stop below, so the end scale is copied once more; otherwise the hole could stay at
    // the scale of the last frame.
    if (_stencil) _stencil->setScale(_driver->scaleX(), _driver->scaleY());
    _driver->setContentSize(_rect.size);
    _done = true;
    disableUpdate();
    // Moved out before the call, so that a callback which starts the mask again does not have its
    // new callback wiped out.
    std::function<void()> complete = std::move(_complete);
    _complete = nullptr;
    if (complete) complete();
}

void GuideViewBlackBg::removeStencil() {
    if (!_stencil) return;
    // Detached first, so that the clipping node does not keep a stencil that this mask has let go
    // of.
    if (_clipping) _clipping->setStencil(nullptr);
    _stencil->release();
    _stencil = nullptr;
}

// ---- overlay ----

GuideViewBase* GuideViewBase::getInstance() {
    GuideViewBase*& instance = instanceSlot();
    if (!instance) {
        instance = engine::create<GuideViewBase>();
        // This reference keeps the overlay alive while it has no parent; destroyInstance releases
        // it.
        if (instance) instance->retain();
    }
    return instance;
}

GuideViewBase* GuideViewBase::existingInstance() { return instanceSlot(); }

void GuideViewBase::destroyInstance() {
    GuideViewBase*& instance = instanceSlot();
    if (!instance) return;
    GuideViewBase* gone = instance;
    // The slot is emptied before the node is taken down, so existingInstance does not return an
    // overlay that is being destroyed.
    instance = nullptr;
    gone->removeFromParent();
    gone->release();
}

GuideViewBase::~GuideViewBase() {
    if (_root) {
        // _root may hang in a container other than this node, so it has to be taken out
        // explicitly.
        _root->removeFromParent();
        _root->release();
    }
    if (_dialogSource) _dialogSource->release();
}

bool GuideViewBase::init() {
    if (!engine::Node::init()) return false;
    _root = engine::Node::create();
    _root->setPosition(0, 0);
    _root->setContentSize(screenSize());
    // _root moves from container to container, and between two of them this reference is what
    // keeps it alive.
    _root->retain();
    bindTouches();
    return true;
}

void GuideViewBase::bindTouches() {
    // A container's clean-up (a box closing with the overlay inside) drops the listener with it.
    if (!engine::EventDispatcher::instance().listenersOf(_root).empty()) return;
    engine::TouchListener* listener = engine::TouchListener::create();
    // Once onTouchBegan returns true the touch stops here; returning false leaves it to the game
    // underneath.
    listener->setSwallow(true);
    listener->onBegan = [this](const engine::Touch& touch) { return onTouchBegan(touch); };
    listener->onEnded = [this](const engine::Touch& touch) { onTouchEnded(touch); };
    engine::EventDispatcher::instance().add(listener, _root);
}

void GuideViewBase::setMainUIButtons(bool enabled) {
    if (UserMainUIView* ui = mainUI()) ui->setFaseBtnTouchEnable(enabled);
}

// A floor other than 0 takes the place of the floor number from the step. The step is kept by
// pointer until closeGuide or the next step, so the tables must stay loaded meanwhile.
void GuideViewBase::showGuide(GuideStepCfg* step, int floor) {
    if (!step) return;
    GameView* game = GameView::getInstance();
    if (!parent()) game->getGuideView();
    auto* tower = dynamic_cast<UserBuildingSceneView*>(game->getCurScene());
    if (step->cfgId == 1001 && step->delay >= 1 && tower) tower->guideMoveScene();

    _step = step;
    _active = true;
    _tapped = false;
    // The boxes already open belong to the surroundings of this step. isCovered later counts a top
    // box as a cover only if its id is not in this list.
    _boxesUnder.clear();
    for (BoxViewBase* box : game->getBoxList()) _boxesUnder.push_back(box->getBoxId());
    // Outside a touch a re-sent tap has been delivered or lost: it must not let the next one through.
    if (!engine::EventDispatcher::instance().isDispatching()) _resending = false;
    // Locked for a modal step and unlocked again by closeGuide.
    if (step->modal) setMainUIButtons(false);

    // Detaching without clean-up keeps the actions of _root, so a reveal still pending from the
    // previous step must be stopped by its tag.
    _root->removeFromParent(false);
    engine::stopActionsByTag(_root, kRevealTag);
    bindTouches();
    _target = nullptr;
    _settling = false;
    _seenTarget = nullptr;
    _floorNumber = 0;
    // Seconds given to the container to open or scroll before the target is watched. They are a
    // minimum: the target must still come to rest afterwards.
    float wait = 0;
    engine::Node* container = nullptr;
    switch (step->type) {
    case GuideTarget_None: container = this; break;
    case GuideTarget_Tower: {
        UserBuildingView* building = tower ? tower->getBuildingView() : nullptr;
        if (!building) {
            container = this;
            break;
        }
        // Level 1 of the path names the part of the tower; for a floor, level 2 can name a widget
        // inside it.
        const WidgetCfg* part = cfgAt(step->widget, 1);
        container = building->getScrollInnerContainer();
        if (part->widgetname == "roof" || part->widgetname == "basement") {
            wait = 0.3F;
        } else if (part->widgetname == "floor") {
            // Must be set before locateTarget runs, which reads it. With floor 7 and a configured
            // 3 the result is 7; with floor 0 it is 3.
            _floorNumber = floor ? floor : part->widgetnum;
            wait = 1.11F;
        }
        if (!container) container = building;
        break;
    }
    case GuideTarget_UIView: container = game->getCurUIView(); break;
    case GuideTarget_Box: {
        BoxViewBase* box = game->getBoxByType(static_cast<GameView::enum_BoxType>(step->typeArg));
        if (!box) {
            closeGuide();
            // Nothing left to tap: the controller must not keep the step, nor the timers paused.
            if (Controllers::guide) Controllers::guide->stepLost();
            return;
        }
        container = box;
        wait = 0.19F;
        break;
    }
    default: break;
    }
    _target = locateTarget();
    // force moves the overlay under this node but does not change which target is looked up.
    if (step->force || !container) container = this;

    container->addChild(_root, kTopmost, kTopmost);
    // Places _root where the screen's origin lies in the container's space, so its children can be
    // positioned in screen coordinates.
    _root->setPosition(container->toLocal({0, 0}));
    _root->setVisible(false);
    if (_dialog) _dialog->setVisible(false);
    if (_character) _character->setVisible(false);
    if (_arrow) _arrow->setVisible(false);
    _maskReady = false;
    _arrowDone = false;

    // The delayed reveal compares its own copy with this counter and gives up when another step
    // has been shown since.
    const unsigned shown = ++_shown;
    if (wait < kNoWait) {
        startSettling();
        return;
    }
    engine::Action* reveal = engine::action::sequence({engine::action::delay(wait), engine::action::call([this, shown] {
                                                           if (_active && shown == _shown) startSettling();
                                                       })});
    reveal->setTag(kRevealTag);
    engine::runAction(_root, reveal);
}

// Finds the target from the current views each time instead of trusting _target, which may point
// into a view that has been rebuilt. Null means that there is nothing to point at.
engine::Node* GuideViewBase::locateTarget() {
    if (!_step) return nullptr;
    GameView* game = GameView::getInstance();
    switch (_step->type) {
    case GuideTarget_Tower: {
        auto* tower = dynamic_cast<UserBuildingSceneView*>(game->getCurScene());
        UserBuildingView* building = tower ? tower->getBuildingView() : nullptr;
        if (!building) return nullptr;
        const WidgetCfg* part = cfgAt(_step->widget, 1);
        if (part->widgetname == "roof") return engine::findByName(building->getRoofView(), "ftue_layer");
        if (part->widgetname == "basement") return engine::findByName(building->getBasementView(), "basement");
        if (part->widgetname != "floor") return nullptr;
        engine::Node* floor = building->getFloorViewWithFloorNum(_floorNumber);
        auto inner = _step->widget.find(2);
        // With a second path level the target is the named widget inside the floor, without one it
        // is the whole floor view.
        if (floor && inner != _step->widget.end()) return engine::findByName(floor, inner->second->widgetname);
        return floor;
    }
    case GuideTarget_UIView: {
        UIViewBase* view = game->getCurUIView();
        return view ? searchTargetView(view->getRoot(), _step->widget) : nullptr;
    }
    case GuideTarget_Box: {
        BoxViewBase* box = game->getBoxByType(static_cast<GameView::enum_BoxType>(_step->typeArg));
        return box ? searchTargetView(box->getWidgetRoot(), _step->widget) : nullptr;
    }
    default: return nullptr;
    }
}

void GuideViewBase::startSettling() {
    _target = locateTarget();
    // Nothing to point at: nothing can move under the finger.
    if (!_target) {
        showTarget();
        return;
    }
    // From here on update counts the time during which the target stays in place.
    _settling = true;
    _seenTarget = _target;
    _seenRect = ViewHelper::getNodeWorldRect(_target);
    _stillFor = 0;
    enableUpdate();
}

// Compares the target with what was last seen and, on a change, stores the new state and restarts
// the count. It is more than a query: a target that moves after the reveal is hidden again from
// here.
bool GuideViewBase::targetStill() {
    engine::Node* now = locateTarget();
    const engine::Rect rect = now ? ViewHelper::getNodeWorldRect(now) : engine::Rect{};
    // A shift of 0.4 in position or size still counts as standing still, one of 0.6 does not.
    constexpr float kSlack = 0.5F;
    const bool still = now == _seenTarget && std::fabs(rect.origin.x - _seenRect.origin.x) < kSlack &&
                       std::fabs(rect.origin.y - _seenRect.origin.y) < kSlack &&
                       std::fabs(rect.size.width - _seenRect.size.width) < kSlack &&
                       std::fabs(rect.size.height - _seenRect.size.height) < kSlack;
    if (still) return true;
    _seenTarget = now;
    _seenRect = rect;
    _stillFor = 0;
    // A target gone while shown leaves the step where it was, as a target never found does.
    if (!_settling && now) {
        // Pointing where the target was would send the finger to whatever lies there now.
        _settling = true;
        // update brings it back through showTarget once the target has rested again.
        _root->setVisible(false);
        if (_arrow) engine::stopActions(_arrow);
        if (_mask) _mask->removeStencil();
    }
    return false;
}

void GuideViewBase::update(float dt) {
    if (!_active || _tapped || !_step) {
        disableUpdate();
        return;
    }
    // Updates go on after the reveal, because targetStill must keep noticing a target that moves
    // later.
    if (!targetStill() || !_settling) return;
    // targetStill sets the sum back to 0 on a move, so the rest has to be unbroken to reach the
    // limit.
    _stillFor += dt;
    if (_stillFor < kSettleSeconds) return;
    _settling = false;
    showTarget();
}

void GuideViewBase::showTarget() {
    // Its container may have moved during the wait: the overlay's space is the screen's again.
    if (engine::Node* container = _root->parent()) _root->setPosition(container->toLocal({0, 0}));
    _target = locateTarget();
    // Measured before the arrow and the mask are set up, as both take their place from this rect.
    initTargetRect(_target);
    _root->setVisible(true);
    updateArrow();
    updateBlackBg();
}

// Ends the display but keeps the overlay: _root, arrow and dialog stay in memory for the next
// showGuide. It is also the counterpart to the button lock of a modal step.
void GuideViewBase::closeGuide() {
    _active = false;
    // The step is a record of the tables, which a closed overlay must not outlast.
    _step = nullptr;
    _settling = false;
    _seenTarget = nullptr;
    disableUpdate();
    _root->removeFromParent(false);
    if (_mask) _mask->removeStencil();
    setMainUIButtons(true);
}

// Walks down the path in the order of its level numbers, searching each name inside the widget
// found before. An empty path gives the starting node, and a level that is not found gives null.
engine::Node* GuideViewBase::searchTargetView(engine::Node* node, const std::map<int, WidgetCfg*>& path) {
    engine::Node* found = node;
    for (const auto& [level, widget] : path) {
        if (!found || !widget) return nullptr;
        found = engine::findByName(found, widget->widgetname);
        if (!found) return nullptr;
        if (widget->widgettype == kTableCell) {
            auto* table = dynamic_cast<engine::TableView*>(found);
            // Numbers in the tables count from 1, cells and list items from 0: a widgetnum of 3
            // means index 2.
            found = table ? table->cellAt(widget->widgetnum - 1) : nullptr;
        } else if (widget->widgettype == kListItem) {
            auto* list = dynamic_cast<engine::ui::ListView*>(found);
            const int index = widget->widgetnum - 1;
            found = list && index >= 0 && index < list->itemCount() ? list->item(index) : nullptr;
        }
    }
    return found;
}

void GuideViewBase::initTargetRect(engine::Node* node) {
    // No target gives an empty rect, which onTouchEnded reads as a step that a tap anywhere
    // completes.
    _targetRect = node ? ViewHelper::getNodeWorldRect(node) : engine::Rect{};
}

void GuideViewBase::updateArrow() {
    if (!_step->arrow) {
        if (_arrow) _arrow->setVisible(false);
        // Without an arrow to wait for, the dialog appears at once; otherwise it is built when the
        // arrow has arrived, since its place depends on the arrow.
        _arrowDone = true;
        updateDialogView();
        return;
    }
    const engine::Size screen = screenSize();
    const engine::Vec2 middle = centre(_targetRect);
    engine::Vec2 point{middle.x, _targetRect.maxY()};
    float angle = 180;
    // The arrow stands on the side of the target that faces the middle of the screen. On a screen
    // 1000 high, a target centred at 700 is pointed at from its lower edge, one centred at 300
    // from its upper edge.
    if (middle.y > screen.height / 2) {
        point.y = _targetRect.minY();
        angle = 0;
    }
    // Made once and kept, so that it flies from the previous target to the next. The first flight
    // starts in the middle of the screen.
    if (!_arrow) {
        _arrow = LightEffectView::create("xsyd_arrow");
        if (_arrow) {
            _arrow->show(true);
            _arrow->setVisible(false);
            _arrow->setPosition(screen.width / 2, screen.height / 2);
            _root->addChild(_arrow, kArrowLayer, kArrowLayer);
        }
    }
    if (!_arrow) {
        _arrowDone = true;
        updateDialogView();
        return;
    }
    const engine::Vec2 from = _arrow->position();
    const float distance = std::hypot(point.x - from.x, point.y - from.y);
    // A steady speed of three screen widths per second: on a screen 640 wide, a way of 960 takes
    // 0.5 seconds.
    const float time = screen.width > 0 ? distance / (3 * screen.width) : 0;
    // An earlier flight would otherwise go on pulling the arrow and report its own arrival for
    // this step.
    engine::stopActions(_arrow);
    _arrowDone = false;
    engine::runAction(_arrow,
                      engine::action::sequence({engine::action::together({engine::action::moveTo(time, point),
                                                                          engine::action::rotateTo(time, angle)}),
                                                engine::action::call([this] {
                                                    _arrowDone = true;
                                                    updateDialogView();
                                                })}));
    _arrow->setVisible(true);
}

void GuideViewBase::updateBlackBg() {
    _maskReady = true;
    if (!_step->black) {
        if (_mask) _mask->setVisible(false);
        return;
    }
    // Stays false until the hole has finished opening and the mask calls back.
    _maskReady = false;
    if (!_mask) {
        _mask = GuideViewBlackBg::create();
        _root->addChild(_mask, kMaskLayer, kMaskLayer);
    }
    _mask->setVisible(true);
    _mask->reset(_target, _targetRect, [this] { onBlackBgComplete(); });
}

void GuideViewBase::onBlackBgComplete() { _maskReady = true; }

engine::Node* GuideViewBase::getGuideSrcWidget() {
    if (_dialogSource) return _dialogSource;
    engine::Node* layout = engine::ui::LayoutLoader::load("ftue.csb");
    engine::Node* source = layout ? engine::findByName(layout, "root") : nullptr;
    if (!source) return nullptr;
    // Retained before it leaves the layout, whose reference goes with the detaching. The hidden
    // source is then kept as the template from which the dialogs are cloned.
    source->retain();
    source->removeFromParent(false);
    source->setVisible(false);
    _dialogSource = source;
    return _dialogSource;
}

void GuideViewBase::updateDialogView() {
    if (!_step->talk) {
        if (_dialog) _dialog->setVisible(false);
        return;
    }
    // The dialog is cloned anew each time because the style, and with it the template, can differ
    // between steps.
    if (_dialog) {
        _dialog->removeFromParent();
        _dialog = nullptr;
    }
    if (_character) _character->setVisible(false);
    const char* name = dialogName(_step->talktype);
    auto* widget = engine::findByName<engine::ui::Widget>(getGuideSrcWidget(), name);
    engine::ui::Widget* dialog = ViewHelper::cloneWidget(widget);
    if (!dialog) return;
    _dialog = dialog;
    _root->addChild(dialog, kDialogLayer, kDialogLayer);
    dialog->setVisible(true);
    if (auto* text = engine::findByName<engine::ui::Text>(dialog, "txt")) text->setText(_step->text);

    const engine::Size screen = screenSize();
    const engine::Size size = dialog->contentSize();
    if (_step->talktype == DIALOG_NPC) {
        const engine::Vec2 at{0, 0.27F * screen.height};
        dialog->setPosition(at);
        if (!_character) {
            _character = LightEffectView::create("npc_mov");
            if (_character) {
                _character->show(true);
                _root->addChild(_character, kCharacterLayer, kCharacterLayer);
            }
        }
        if (_character) {
            _character->setPosition(at);
            _character->setVisible(true);
        }
        return;
    }
    const engine::Vec2 arrow = _arrow ? _arrow->position() : centre(_targetRect);
    // low and high are sorted because std::clamp needs them in order. With a screen of 640, a
    // dialog of 400 may start between 0 and 240, one of 700 between -60 and 0.
    const float low = std::min(screen.width - size.width, 0.0F);
    const float high = std::max(screen.width - size.width, 0.0F);
    // Centres the dialog on the arrow as far as the range allows: with the arrow at 600 and a
    // width of 400 the wish is 400, and the result is 240.
    const float x = std::clamp(arrow.x - size.width / 2, low, high);
    // The dialog goes to the same side as the arrow: below it for a target in the upper half,
    // above it otherwise. The gaps scale with the screen width.
    const float y = centre(_targetRect).y > screen.height / 2 ? arrow.y - size.height - 0.18F * screen.width
                                                              : arrow.y + 0.03F * screen.width + size.height;
    dialog->setPosition(x, y);
}

bool GuideViewBase::isCovered() const {
    const BoxViewBase* top = _active ? GameView::getInstance()->getTopBox() : nullptr;
    // Only the topmost box is looked at, and it is compared by id. With no box open, or an
    // inactive overlay, the step is not covered.
    return top && std::find(_boxesUnder.begin(), _boxesUnder.end(), top->getBoxId()) == _boxesUnder.end();
}

bool GuideViewBase::onTouchBegan(const engine::Touch& touch) {
    if (_resending) {
        // The tap handed back to the game: it goes through once.
        _resending = false;
        return false;
    }
    // A tap on the target would reach the box over it, not the target: the step waits for it to go.
    if (isCovered()) return false;
    // A target that moved since the last frame is hidden until it settles again.
    if (_seenTarget) targetStill();
    // Not shown yet, or hidden while its target moves: the game has the tap, the step does not.
    if (_step && !_step->modal && (!_root->isVisible() || !onTarget(touch.location))) return false;
    // A modal step keeps the touch even while _root is hidden or when it lands beside the target,
    // so the game underneath does not react.
    return _active;
}

bool GuideViewBase::onTarget(engine::Vec2 location) const {
    // The rect was taken where the overlay sits; the overlay moves with its container (a tower
    // still scrolling to the target), so the touch is read in the overlay's own space.
    return _targetRect.contains(_root->toLocal(location));
}

engine::Vec2 GuideViewBase::getTargetCentreOnScreen() const { return _root->toWorld(centre(_targetRect)); }

void GuideViewBase::onTouchEnded(const engine::Touch& touch) {
    if (_tapped || !isReady() || !_root->isVisible() || !_step) return;
    // A target that moved since this frame began is not where the overlay points.
    if (_seenTarget && !targetStill()) return;
    // A modal step with a delay is not ended by a tap; the touch has been taken and has no effect.
    if (_step->modal && _step->delay > 0) return;
    // A rect larger than 1 by 1 means there is a real target, which has to be hit. The empty rect
    // of a step without one skips this block.
    if (_targetRect.size.width > 1 && _targetRect.size.height > 1) {
        if (!onTarget(touch.location)) return;
        if (Controllers::guide) Controllers::guide->stepTapped();
        // Queued by the dispatcher until this touch is done, then offered to the game underneath.
        _resending = true;
        engine::Input::touchBegan(touch.id, touch.location.x, touch.location.y);
        engine::Input::touchEnded(touch.id, touch.location.x, touch.location.y);
        // Blocks a second tap on the same step and lets update switch itself off.
        _tapped = true;
        // The next step may point into what the tap opens (a box): it is shown once the game
        // has had the tap, at the next frame.
        const unsigned shown = _shown;
        // Runs on this node because _root may hang in a box that the tap closes. The comparison
        // with _shown drops the call if the game's reaction has already led to another step.
        engine::runAction(this, engine::action::sequence({engine::action::delay(0), engine::action::call([this, shown] {
                                                              if (_active && shown == _shown && Controllers::guide)
                                                                  Controllers::guide->clickNextStep();
                                                          })}));
        return;
    }
    // There is no target to pass the tap on to, so the overlay makes the click sound itself and
    // moves on without waiting a frame.
    GameMusic::getInstance()->playSoundEffect("btn_normal", false, 1.0F);
    _tapped = true;
    if (Controllers::guide) Controllers::guide->clickNextStep();
}
