/*
 * Shows the first record of a task group and lets the player claim its reward, plainly or through
 * an ad. init finds the widgets once and hides the templates; showBox then picks the record and
 * fills title, conditions, rewards and buttons from it, so init must have succeeded first. While
 * the box is open, ad events refresh the buttons, and the subscription ends on closing or
 * destruction. Clicks go to the achievement controller, and once the reward animation starts the
 * box ignores further clicks and freezes its button states.
 */
#include "progress/views/TaskBoxView.h"

#include <stdexcept>
#include <string>

#include "config/CheckedMap.h"
#include "engine/Log.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/GameView.h"
#include "kit/StatsCollector.h"
#include "player/Models.h"
#include "progress/AchievementController.h"
#include "progress/AchievementInfo.h"
#include "progress/AchievementProgressInfo.h"
#include "progress/views/BoxWidgets.h"

using progressviews::seek;
using progressviews::show;

namespace {

constexpr const char* kTitles[] = {"title1", "title2", "title3", "title4", "title5", "title6", "title7"};
constexpr const char* kCharacters[] = {"npc1", "npc2"};
constexpr const char* kConditionHolders[] = {"point_item_1", "point_item_2"};
constexpr const char* kRewardSlots[] = {"reward1", "reward2"};

// The name of a one-based configured index; out of range is a configuration error.
template <std::size_t N>
const char* nameAt(const char* const (&names)[N], int oneBased) {
    // With the seven titles, 7 gives names[6], while 0 and 8 throw.
    if (oneBased < 1 || oneBased > static_cast<int>(N)) throw std::out_of_range(kCfgKeyNotFound);
    return names[oneBased - 1];
}

}  // namespace

// The ad listener captures this, so a box destroyed without closeBox must still be unsubscribed.
TaskBoxView::~TaskBoxView() { stopListening(); }

bool TaskBoxView::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("task.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    _root = seek(_widgetRoot, "root");
    _item = seek<engine::ui::Widget>(_root, "item");
    _getBtn = seek<engine::ui::Widget>(_root, "btn_get");
    _adsBtn = seek<engine::ui::Widget>(_root, "btn_get_ads");
    if (!_root || !_item || !_getBtn || !_adsBtn) return false;
    // This widget is only the template that getItem clones; each clone is made visible again
    // there.
    _item->setVisible(false);
    for (engine::ui::Widget* button : {_getBtn, _adsBtn})
        btnAddClickEventListener(
            button, [this](engine::ui::Widget* sender) { onButtonClick(sender); }, "btn_normal", true);
    // A missing reward slot does not fail init: updateReward skips null slots.
    for (int i = 0; i < 2; ++i) _rewards[i] = seek<engine::ui::Widget>(_root, kRewardSlots[i]);
    for (const char* title : kTitles) show(seek(_root, title), false);
    return true;
}

void TaskBoxView::showBox(int group) {
    BoxViewBase::showBox();
    const std::vector<AchievementProgressInfo*> records = Models::achievements
                                                              ? Models::achievements->getAchievementsByGroup(group)
                                                              : std::vector<AchievementProgressInfo*>{};
    if (records.empty() || !records.front()->cfg) {
        engine::logTag(engine::LogLevel::Warn, "task", "task group %d has no records; box closed", group);
        // The box controller is still inside its show call: the box lives on until the frame ends.
        retain();
        autorelease();
        if (Controllers::box) Controllers::box->closeBox(this);
        else GameView::getInstance()->removeBox(this);
        return;
    }
    _record = records.front();
    AchievementCfg* level = _record->cfg;
    setTitle(level->title);
    // Both holders are emptied first, so showing a record with one condition after one with two
    // leaves no old row behind.
    for (const char* name : kConditionHolders)
        if (engine::Node* holder = seek(_root, name)) holder->removeAllChildren();
    for (std::size_t i = 0; i < level->condition.size(); ++i) {
        // One holder per condition: a third condition has nowhere to go.
        engine::Node* holder = seek(_root, nameAt(kConditionHolders, static_cast<int>(i) + 1));
        // A record with fewer counters than conditions shows 0 for the rest instead of reading
        // past the end.
        const int counter = i < _record->values.size() ? _record->values[i] : 0;
        engine::ui::Widget* item =
            getItem(level->condition[i], counter, _record->getIsConditionFinish(static_cast<int>(i)));
        if (holder && item) holder->addChild(item);
    }
    updateReward(level);
    // showBox may run again on the same box; the flag keeps it to one subscription.
    if (!_listening) {
        AdsServicePort::get().listen(this, [this](AdsEvent) { updateBtnEnabled(); });
        _listening = true;
    }
    const bool adOk = updateBtnEnabled();
    StatsCollector::getInstance()->onEvent("10202", 0, level->cfgid,
                                           _record->state == AchievementState_Finished ? 1 : 0, adOk ? 1 : 0);
}

void TaskBoxView::setTitle(int title) {
    engine::Node* holder = seek(_root, "point_title");
    // The name is checked before the holder is touched, so a title outside 1 to 7 throws and the
    // old title stays.
    engine::ui::Widget* picture = progressviews::cloneAtOrigin(_root, nameAt(kTitles, title));
    if (!holder) return;
    holder->removeAllChildren();
    if (picture) holder->addChild(picture);
}

engine::ui::Widget* TaskBoxView::getItem(AchievementConditionCfg* condition, int counter, bool done) {
    engine::ui::Widget* item = ViewHelper::cloneWidget(_item);
    if (!item) return nullptr;
    item->setVisible(true);
    item->setPosition(0, 0);
    if (engine::Node* npc = seek(item, "point_npc")) {
        if (engine::ui::Widget* figure = progressviews::cloneAtOrigin(_root, nameAt(kCharacters, condition->npc)))
            npc->addChild(figure);
    }
    engine::Node* unfinished = seek(item, "case_unfinished");
    // An Equal condition is either met or not, so its row shows no progress numbers; other kinds
    // show the counter against the target, such as 3 and 10.
    if (condition->conditiontype == AchievementConditionKind_Equal) {
        show(unfinished, false);
    } else {
        show(unfinished, true);
        progressviews::setText(item, "lb_num1", std::to_string(counter));
        progressviews::setText(item, "lb_num3", std::to_string(condition->condition));
    }
    show(seek(item, "case_finish"), done);
    show(seek(item, "select"), done);
    progressviews::setText(item, "lb_task1", condition->des);
    return item;
}

void TaskBoxView::updateReward(AchievementCfg* level) {
    for (std::size_t k = 0; k < 2; ++k) {
        engine::ui::Widget* slot = _rewards[k];
        if (!slot) continue;
        // With one reward configured, slot 0 is filled and slot 1 is hidden, which also clears
        // what an earlier record showed there.
        if (k >= level->reward.size()) {
            slot->setVisible(false);
            continue;
        }
        const RewardCfg& reward = *level->reward[k];
        slot->setVisible(true);
        if (engine::Node* point = seek(slot, "point_reward")) {
            point->removeAllChildren();
            if (engine::Sprite* icon = ViewHelper::getMaterialIcon(static_cast<int>(reward.cfgid), false))
                point->addChild(icon);
        }
        if (auto* count = seek<engine::ui::Text>(slot, "lb_num_reward")) {
            count->setVisible(true);
            count->setText(progressviews::countText(reward.count));
        }
    }
}

bool TaskBoxView::updateBtnEnabled() {
    // An ad event can arrive during the animation; the buttons then keep their state, and the
    // answer is the ad button's present one.
    if (_animating) return _adsBtn && _adsBtn->isTouchEnabled();
    const bool finished = _record && _record->state == AchievementState_Finished;
    // The ad service is asked only once the task is finished, so an unfinished task keeps both
    // buttons disabled whatever ads are ready.
    const bool adOk = finished && AdsServicePort::get().enabled(kAdPoint, true);
    progressviews::enable(_getBtn, finished);
    progressviews::enable(_adsBtn, adOk);
    return adOk;
}

void TaskBoxView::onButtonClick(engine::ui::Widget* sender) {
    // The animation guard keeps a second tap from claiming the same record again while its reward
    // is being played.
    if (_animating || !_record || !Controllers::achievement) return;
    if (sender == _getBtn) Controllers::achievement->receiveTaskReward(this, _record, false);
    else if (sender == _adsBtn) Controllers::achievement->receiveTaskReward(this, _record, true);
}

void TaskBoxView::onCloseClick(engine::ui::Widget*) {
    if (_animating) return;
    if (Controllers::box) Controllers::box->closeBox(this);
}

void TaskBoxView::showRewardAnimation(const std::function<void()>& done) {
    // Nothing in this class clears the flag again, so clicks and the close button stay ignored
    // from here on. closeBox does not test it, so code holding the box can still close it.
    _animating = true;
    progressviews::playRewardLight(_container, done);
    GameMusic::getInstance()->playSoundEffect("reward", false, 1.0F);
}

void TaskBoxView::stopListening() {
    if (!_listening) return;
    // Both closeBox and the destructor come here; clearing the flag makes the second call do
    // nothing.
    _listening = false;
    AdsServicePort::get().stopListening(this);
}

void TaskBoxView::closeBox() {
    // Unsubscribing comes before the base class closes the box, so no ad event updates buttons of
    // a box already closed.
    stopListening();
    BoxViewBase::closeBox();
}
