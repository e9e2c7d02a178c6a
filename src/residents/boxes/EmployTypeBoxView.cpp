/*
 * Offers three ways to recruit and plays the effect that follows. init wires the three case
 * buttons and keeps the stamina bar and countdown, both found under btn_case1; showBox writes the
 * prices, starts the timer and paints once by hand. A click hands this box and the chosen type to
 * the resident controller. showAnimation hides the layout and, when the effect ends, reports to
 * the same controller through onAnimationComplete.
 */
#include "residents/boxes/EmployTypeBoxView.h"

#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "framework/Controllers.h"
#include "framework/LightEffectView.h"
#include "framework/Utils.h"
#include "residents/HumanResourceInfo.h"
#include "residents/ResidentController.h"
#include "residents/boxes/ResidentBoxHelpers.h"
#include "residents/boxes/HiringStamina.h"
#include "tower/PlayerAccount.h"

const std::map<std::string, std::string>& EmployTypeBoxView::BUTTONS() {
    static const std::map<std::string, std::string> table = {
        {"btn_case1", "btn_normal"}, {"btn_case2", "btn_normal"}, {"btn_case3", "btn_normal"}};
    return table;
}

namespace {}

bool EmployTypeBoxView::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("chooseOfRecurit.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    // A missing root or child does not fail init: find returns null for a null parent, and the
    // later methods test these pointers before use.
    _root = residentbox::find<engine::Node>(_widgetRoot, "root");
    for (const auto& [name, sound] : BUTTONS()) {
        if (auto* button = residentbox::find(_root, name.c_str()))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, sound.c_str(), true);
    }
    engine::Node* first = residentbox::find<engine::Node>(_root, "btn_case1");
    _sinewBar = residentbox::find<engine::ui::LoadingBar>(first, "bar_point");
    _sinewTime = residentbox::find<engine::ui::Text>(first, "lb_time");
    return true;
}

void EmployTypeBoxView::showBox() {
    BoxViewBase::showBox();
    HumanResourceInfo* model = residentbox::hr();
    // The loop number is both the button suffix and the EmployType value: type 2 takes its cost
    // from the model and writes it under btn_case2.
    for (int type = 1; type <= 3; ++type) {
        const std::string name = "btn_case" + std::to_string(type);
        // A bitmap-font text is a text too.
        auto* price =
            residentbox::find<engine::ui::Text>(residentbox::find<engine::Node>(_root, name.c_str()), "lb_num");
        if (!price || !model) continue;
        price->setText(Utils::currencySplit(model->getEmployCost(static_cast<EmployType>(type)), "kmb"));
    }
    startTimer();
    // Paints the bar and the countdown now, so they do not wait for the first tick.
    onTimer(nullptr);
}

void EmployTypeBoxView::onTimer(void*) {
    const HiringStamina& stamina = HiringStaminaPort::get();
    const int cap = stamina.maxCount();
    if (_sinewBar) {
        const long count = PlayerAccountPort::get().resourceCount(ResourceId_Sinew);
        // A count of 30 with a cap of 40 gives 3000 / 40 = 75 percent. The cap test keeps a cap of
        // 0 from dividing by zero and shows an empty bar instead.
        _sinewBar->setPercent(cap > 0 ? static_cast<float>(count * 100) / static_cast<float>(cap) : 0.0F);
    }
    if (_sinewTime) {
        const long left = static_cast<long>(stamina.secondsToNextUnit());
        _sinewTime->setText(Utils::timeSplit(left, "hms"));
    }
}

void EmployTypeBoxView::onBtnClick(engine::ui::Widget* sender) {
    if (!sender || _animating || !Controllers::resident) return;
    const std::string& name = sender->name();
    if (name.empty()) return;
    const char digit = name.back();
    // The last character picks the type: btn_case2 gives '2' - '0' = 2. Names with another ending
    // stop here, so the cast stays within 1 to 3.
    if (digit < '1' || digit > '3') return;
    Controllers::resident->clickEmployType(this, static_cast<EmployType>(digit - '0'));
}

void EmployTypeBoxView::showAnimation() {
    if (_animating) return;
    _animating = true;
    if (_widgetRoot) _widgetRoot->setVisible(false);
    LightEffectView* effect = LightEffectView::create("recruitment_mov");
    if (!effect) {
        // Without the effect the candidates must still come.
        engine::logTag(engine::LogLevel::Warn, "box", "recruitment animation missing");
        onAnimationComplete();
        return;
    }
    const engine::Size window = engine::Director::instance().windowSize();
    effect->setPosition(window.width / 2, window.height / 2);
    addChild(effect, 100);
    // The handler is set before show, so the effect has someone to report to from its start.
    effect->setCompleteFun([this] { onAnimationComplete(); });
    effect->show(false);
}

void EmployTypeBoxView::onAnimationComplete() {
    if (Controllers::resident) Controllers::resident->onEmployAnimationPlayed(this);
}

void EmployTypeBoxView::closeBox() {
    stopTimer();
    BoxViewBase::closeBox();
}

void EmployTypeBoxView::onCloseClick(engine::ui::Widget*) { residentbox::closeBox(this); }
