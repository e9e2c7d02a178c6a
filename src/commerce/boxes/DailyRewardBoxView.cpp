/*
 * Builds a list of day records paired with their layout cells once, then repaints all of them from
 * the user's current day whenever the box is shown or an ads event arrives. Button clicks go to
 * the user controller with a flag for the ads variant. showRewardAnimation() plays the effect and
 * runs the callback it was given, and from then on the box ignores further clicks. The ads
 * listener captures this box, so it is removed both on closing and on destruction.
 */
#include "commerce/boxes/DailyRewardBoxView.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "commerce/AdsController.h"
#include "commerce/AdsInfo.h"
#include "config/CheckedMap.h"
#include "config/CommerceCfg.h"
#include "config/Configures.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/LightEffectView.h"
#include "framework/ViewHelper.h"
#include "player/Models.h"
#include "player/UserController.h"
#include "player/UserInfo.h"

namespace {

// Yields null for a null root, an unknown name or a node of another type, so callers need one
// check for all three.
template <class T = engine::Node>
T* seek(engine::Node* root, const char* name) {
    return root ? dynamic_cast<T*>(engine::findByName(root, name)) : nullptr;
}

// Touch and brightness change together, so a button that looks dimmed also takes no clicks.
void enable(engine::ui::Widget* button, bool on) {
    if (!button) return;
    button->setTouchEnabled(on);
    button->setBright(on);
}

}  // namespace

DailyRewardBoxView::~DailyRewardBoxView() {
    // Covers a box destroyed without closeBox(); the listener's lambda would otherwise keep a
    // dangling pointer. _listening avoids a second removal after a normal close.
    if (_listening && Controllers::ads) Controllers::ads->removeEventListener(this);
}

bool DailyRewardBoxView::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("daily.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    engine::Node* root = seek(_widgetRoot, "root");
    if (!root) return false;
    _getButton = seek<engine::ui::Widget>(root, "btn_get");
    _adsButton = seek<engine::ui::Widget>(root, "btn_get_ads");
    for (engine::ui::Widget* button : {_getButton, _adsButton})
        if (button) addBtnClickEventListener(button, "btn_normal", true);
    if (Configures::dailyReward) {
        for (auto& [day, record] : *Configures::dailyReward) {
            char name[32];
            std::snprintf(name, sizeof name, "item_%d", record->day);
            // A day for which the layout has no item_N widget is left out, so _cells may be
            // shorter than the table.
            if (auto* cell = seek<engine::ui::Widget>(root, name)) _cells.emplace_back(record, cell);
        }
    }
    return true;
}

void DailyRewardBoxView::showBox() {
    BoxViewBase::showBox();
    if (Controllers::ads) {
        // Ad availability can change while the box is open, so each ads event repaints the cells
        // and buttons.
        Controllers::ads->addEventListener(this, [this](AdsStyles, AdsEvent) { updateView(); });
        _listening = true;
    }
    updateView();
}

void DailyRewardBoxView::closeBox() {
    if (_listening && Controllers::ads) Controllers::ads->removeEventListener(this);
    _listening = false;
    BoxViewBase::closeBox();
}

void DailyRewardBoxView::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

void DailyRewardBoxView::onButtonClick(engine::ui::Widget* sender) {
    // _claiming is raised by showRewardAnimation() and not lowered again in this class, so one box
    // instance plays out a single claim.
    if (_claiming || !sender || !Controllers::user) return;
    if (sender->name() == "btn_get") Controllers::user->receiveDailyReward(this, false);
    else if (sender->name() == "btn_get_ads") Controllers::user->receiveDailyReward(this, true);
}

// Shows just the first reward of the day, even if the record lists more. A record with no usable
// first reward throws before anything in the cell is touched.
void DailyRewardBoxView::updateItem(engine::ui::Widget* cell, const DailyRewardCfg& record) {
    if (record.rewards.empty() || !record.rewards.front()) throw std::out_of_range(kCfgKeyNotFound);
    const RewardCfg& reward = *record.rewards.front();
    if (engine::Node* holder = seek(cell, "icon_point")) {
        // updateView() runs repeatedly on the same cells, and without this the icons would pile
        // up.
        holder->removeAllChildren();
        if (engine::Sprite* icon = ViewHelper::getMaterialIcon(static_cast<int>(reward.cfgid), false))
            holder->addChild(icon);
    }
    if (auto* name = seek<engine::ui::Text>(cell, "lb_name")) name->setText(record.desc);
    if (auto* count = seek<engine::ui::Text>(cell, "lb_num")) {
        std::string text = std::to_string(reward.count);
        // A char inserted, not "x" + text: GCC 12 at -O3 warns falsely (-Wrestrict) inside that operator+.
        text.insert(text.begin(), 'x');
        count->setText(text);
    }
}

void DailyRewardBoxView::updateView() {
    // Without a user the first day is marked and nothing is due, which leaves both buttons
    // disabled.
    const int today = Models::user ? Models::user->getCurDailyRewardDayIndex() : 1;
    const bool due = Models::user && Models::user->hasDailyReward();
    for (auto& [record, cell] : _cells) {
        updateItem(cell, *record);
        if (engine::Node* border = seek(cell, "img_border")) border->setVisible(record->day == today);
        // With today at 3 and a reward due, days 1 and 2 are covered and 3 is open. Once nothing
        // is due, 3 is covered as well.
        if (engine::Node* cover = seek(cell, "img_cover"))
            cover->setVisible(record->day < today || (record->day == today && !due));
    }
    enable(_getButton, due);
    // The ads controller is asked only when a reward is due, because the conditions are evaluated
    // left to right.
    const bool ads = due && Controllers::ads && Controllers::ads->checkEnable(AdsPointId_DailyReward, true);
    enable(_adsButton, ads);
}

void DailyRewardBoxView::showRewardAnimation(const std::function<void()>& done) {
    // Set before the effect starts, so clicks during the animation cannot request another claim.
    _claiming = true;
    LightEffectView* effect = LightEffectView::create("lqcg");
    if (effect) {
        const engine::Size window = engine::Director::instance().windowSize();
        effect->setPosition(window.width / 2, window.height / 2);
        // Installed before show(), so the callback is in place when playback begins.
        effect->setCompleteFun(done);
        addChild(effect, kEffectTag, kEffectTag);
        effect->show(false);
    }
    GameMusic::getInstance()->playSoundEffect("reward", false, 1.0F);
    // Without its effect the claim must still be paid.
    if (!effect && done) done();
}
