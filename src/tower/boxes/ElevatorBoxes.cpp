/*
 * Runs the elevator's upgrade box and the box that offers an ad effect for a floor. The upgrade
 * box reads the current level from TowerModel at each refresh, on opening and after an
 * ElevatorStatus_Upgraded notice, and leaves the upgrade itself to the elevator controller. The
 * effect box stores the floor and call-backs that showBox() receives and hands the floor to one of
 * them on a click. In both, init() checks for the widgets that later methods use without a null
 * check.
 */
#include "tower/boxes/ElevatorBoxes.h"

#include "tower/boxes/BoxWidgets.h"
#include "config/GameIds.h"
#include "config/TowerCfg.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/NotificationManager.h"
#include "framework/ViewHelper.h"
#include "tower/BuildingInfo.h"
#include "tower/ElevatorController.h"
#include "tower/ElevatorInfo.h"
#include "tower/TowerModel.h"

using boxwidgets::child;
using boxwidgets::setBar;
using boxwidgets::setText;
using boxwidgets::showChild;

namespace {

// Looked up on each call and not stored; null while there is no building.
ElevatorInfo* elevator() { return TowerModel::building ? TowerModel::building->getElevator() : nullptr; }

}  // namespace

// ---- upgrade box ----

const std::map<int, std::string>& ElevatorUpgradeBox::badgeNames() {
    static const std::map<int, std::string> names = {
        {1, "level1"}, {2, "level2"}, {3, "level3"}, {4, "level4"}, {5, "level5"}};
    return names;
}

bool ElevatorUpgradeBox::init() {
    if (!BoxViewBase::init()) return false;
    initWidgetRoot("elevatorLevelUp.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "elevator box: layout elevatorLevelUp.csb missing");
        return false;
    }
    initCloseBtn();
    _root = child(_widgetRoot, "root");
    auto* upgrade = child<engine::ui::Widget>(_root, "btn_levelUp");
    if (!_root || !upgrade || !child(_root, "now") || !child(_root, "next")) {
        engine::logTag(engine::LogLevel::Error, "box", "elevatorLevelUp.csb lacks a widget it needs");
        return false;
    }
    btnAddClickEventListener(
        upgrade,
        [this](engine::ui::Widget*) {
        if (Controllers::elevator) Controllers::elevator->clickUpgradeElevator(this);
        },
        "btn_normal", true);
    // The layout's badges serve as hidden patterns to copy. A missing one does not fail init(): it
    // is left out of _badges, and setElevatorContainer() logs an error when that level is shown.
    for (const auto& [level, name] : badgeNames()) {
        if (engine::Node* badge = child(_root, name.c_str())) {
            badge->setVisible(false);
            _badges[level] = badge;
        }
    }
    return true;
}

void ElevatorUpgradeBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

void ElevatorUpgradeBox::showBox() {
    BoxViewBase::showBox();
    updateView();
    // The call-back can ignore its arguments because updateView() looks the elevator up again.
    NotificationManager::getInstance()
        ->getImpl(ElevatorStatus_Upgraded)
        ->addObserver(
            ElevatorStatus_Upgraded,
            [this](const ElevatorStatus&, ElevatorInfo*, const ElevatorEvent&) { updateView(); }, this, elevator(),
            PRIORITY_NORMAL);
}

// While a next level exists, "now" shows the current level, "next" the following one, and the
// price is the current record's cost. If level 5 has no next, the button is dulled and
// untouchable, the price, the faster icon and "now" are hidden, and "next" shows level 5. Without
// an elevator or a level, the box stays as it was.
void ElevatorUpgradeBox::updateView() {
    ElevatorInfo* lift = elevator();
    ElevatorCfg* cfg = lift ? lift->getLevel() : nullptr;
    if (!cfg) return;
    ElevatorCfg* next = cfg->next;
    const bool more = next != nullptr;
    if (auto* button = child<engine::ui::Widget>(_root, "btn_levelUp")) {
        button->setBright(more);
        button->setTouchEnabled(more);
    }
    if (auto* price = child<engine::ui::Text>(_root, "lb_num_diamong")) {
        price->setVisible(more);
        price->setText(std::to_string(cfg->cost));
    }
    if (engine::Node* faster = child(_root, "ico_faster")) faster->setVisible(more);
    engine::Node* now = child(_root, "now");
    now->setVisible(more);
    if (more) {
        setElevatorContainer(now, cfg);
        setElevatorContainer(child(_root, "next"), next);
    } else {
        // At the top the "next" panel shows the current level.
        setElevatorContainer(child(_root, "next"), cfg);
    }
}

// Runs again at each refresh, so the picture and badge holders are emptied before they are filled;
// otherwise copies would pile up.
void ElevatorUpgradeBox::setElevatorContainer(engine::Node* panel, ElevatorCfg* cfg) {
    if (!panel || !cfg) return;
    if (engine::Node* icon = child(panel, "ico_elevator")) {
        boxwidgets::fillWithPicture(icon, ViewHelper::getElevatorImg(cfg->lv));
    }
    if (engine::Node* level = child(panel, "lb_level")) {
        level->removeAllChildren();
        auto badge = _badges.find(cfg->lv);
        auto* widget = badge == _badges.end() ? nullptr : dynamic_cast<engine::ui::Widget*>(badge->second);
        if (!widget) {
            engine::logTag(engine::LogLevel::Error, "box", "elevator level %d has no badge", cfg->lv);
        } else {
            // The original stays in the layout as the pattern for later refreshes, so a clone goes
            // into the panel. It is made visible explicitly because init() hid the original.
            engine::ui::Widget* copy = widget->clone();
            copy->setVisible(true);
            copy->setPosition(0, 0);
            level->addChild(copy);
        }
    }
    if (auto* speed = child<engine::ui::Text>(panel, "lb_num_speed")) speed->setText(std::to_string(cfg->speed));
}

// ---- ad-effect box ----

const std::map<int, std::string>& ConfirmElevatorEffectBoxView::okButtons() {
    // Keys are the effect types given to showBox(), values the button names looked up under
    // twoBtn. The None type has a button of its own.
    static const std::map<int, std::string> buttons = {{ElevatorTaskAdsEffectType_None, "btn_ads"},
                                                       {ElevatorTaskAdsEffectType_FillWarehouse, "btn_free_fill"},
                                                       {ElevatorTaskAdsEffectType_StartSell, "btn_restock"},
                                                       {ElevatorTaskAdsEffectType_FinishSell, "btn_finish"},
                                                       {ElevatorTaskAdsEffectType_ShortenDecoration, "btn_reduce"}};
    return buttons;
}

bool ConfirmElevatorEffectBoxView::init() {
    if (!BoxViewBase::init()) return false;
    initWidgetRoot("confirm_elevator.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "effect box: layout confirm_elevator.csb missing");
        return false;
    }
    _text = child<engine::ui::Text>(_widgetRoot, "txt_confirm");
    _twoBtn = child(_widgetRoot, "twoBtn");
    if (!_text || !_twoBtn) {
        engine::logTag(engine::LogLevel::Error, "box", "confirm_elevator.csb lacks a widget it needs");
        return false;
    }
    _text->setText("##################");
    for (const auto& [type, name] : okButtons()) {
        if (auto* button = child<engine::ui::Widget>(_twoBtn, name.c_str()))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onOkClick(sender); }, "btn_normal", true);
    }
    if (auto* cancel = child<engine::ui::Widget>(_twoBtn, "btn_cancel"))
        btnAddClickEventListener(
            cancel, [this](engine::ui::Widget* sender) { onCancelClick(sender); }, "btn_normal", true);
    return true;
}

// Replaces the floor and both call-backs, then shows the OK button whose type equals effectType
// and hides the others. A type that okButtons() lacks hides them all; Cancel is not touched.
void ConfirmElevatorEffectBoxView::showBox(FloorInfoBase* floor, int effectType, const std::string& text, Callback ok,
                                           Callback cancel) {
    BoxViewBase::showBox();
    _ok = std::move(ok);
    _cancel = std::move(cancel);
    _text->setText(text);
    _floor = floor;
    for (const auto& [type, name] : okButtons()) {
        if (engine::Node* button = child(_twoBtn, name.c_str())) button->setVisible(type == effectType);
    }
}

// Adapts call-backs that take no floor: the wrappers drop the argument. They capture ok and cancel
// by value because they run on a later click, when the references may no longer be valid, and test
// them because calling an empty std::function throws.
void ConfirmElevatorEffectBoxView::showOn(BoxViewBase* box, FloorInfoBase* floor, int effectType,
                                          const std::string& text, const std::function<void()>& ok,
                                          const std::function<void()>& cancel) {
    auto* view = dynamic_cast<ConfirmElevatorEffectBoxView*>(box);
    if (!view) return;
    view->showBox(
        floor, effectType, text,
        [ok](FloorInfoBase*) {
        if (ok) ok();
        },
        [cancel](FloorInfoBase*) {
        if (cancel) cancel();
    });
}

// Closing is left to the call-back; with an empty one the click does nothing.
void ConfirmElevatorEffectBoxView::onOkClick(engine::ui::Widget*) {
    // The call-back closes the box, which may end this object: call a copy.
    if (Callback ok = _ok) ok(_floor);
}

// Works on a copy as onOkClick() does, so the running function survives if the call-back ends this
// object.
void ConfirmElevatorEffectBoxView::onCancelClick(engine::ui::Widget*) {
    if (Callback cancel = _cancel) cancel(_floor);
}
