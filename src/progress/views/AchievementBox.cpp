/*
 * Lists the achievements of group 0 as rows cloned from a hidden template and lets the player
 * claim the finished ones. init finds the widgets and subscribes to the status posts, each of
 * which rebuilds the whole list; showBox adds an ad listener that merely switches the claim
 * buttons. A tap on a claim button is traced back to its record through the key in the button's
 * tag and passed to the achievement controller. Both subscriptions call into this object, so
 * closeBox ends them before the base class closes the box.
 */
#include "progress/views/AchievementBox.h"

#include <stdexcept>
#include <string>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "config/TowerCfg.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/NotificationManager.h"
#include "kit/StatsCollector.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "progress/AchievementController.h"
#include "progress/AchievementInfo.h"
#include "progress/AchievementProgressInfo.h"
#include "progress/views/BoxWidgets.h"
#include "residents/views/ResidentBoneView.h"

using progressviews::seek;
using progressviews::show;

namespace {

// Each of these changes the list: a record under way appears in it, a finished one moves to the
// front part, a received one drops out.
constexpr AchievementProgressStatus kObserved[] = {
    AchievementProgressStatus_Underway, AchievementProgressStatus_Received, AchievementProgressStatus_Finished};

// The decoration of a type-3 reward made for the avatar's sex (the reward names one per sex), as
// a portrait of the avatar wearing it; null without an avatar or without such a decoration.
engine::Node* decorationPortrait(const RewardCfg& reward) {
    ProfileInfo* avatar = Models::user ? Models::user->getProfile() : nullptr;
    ResidentCfg* figure = avatar ? avatar->getResidentCfg() : nullptr;
    if (!figure || !Configures::decorates) return nullptr;
    for (const auto& [id, count] : reward.decorationMap()) {
        DecorateCfg* decoration = cfgAt(*Configures::decorates, id);
        // The first decoration that matches the figure's sex is taken; its count plays no part in
        // the portrait.
        if (decoration->sex == figure->sex) return ResidentBoneView::create(figure->bone, decoration);
    }
    return nullptr;
}

}  // namespace

// Covers a box that is destroyed without closeBox; after closeBox the flag makes this call do
// nothing.
AchievementBox::~AchievementBox() { stopListening(); }

bool AchievementBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("achievement.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    engine::Node* root = seek(_widgetRoot, "root");
    _list = seek<engine::ui::ListView>(root, "list_achievement");
    _item = seek<engine::ui::Widget>(root, "item");
    _diamondIcon = seek<engine::ui::Widget>(root, "ico_diamond");
    // The list and the row template are required. The diamond icon may be missing, in which case
    // rows with a resource reward have no picture.
    if (!_list || !_item) return false;
    // The template only serves as a source for clones; getItem makes each clone visible again.
    _item->setVisible(false);
    for (AchievementProgressStatus code : kObserved) {
        NotificationManager::getInstance()->getImpl(code)->addObserver(
            code,
            [this](const AchievementProgressStatus& c, AchievementProgressInfo*, AchievementCfg* const&) {
            updateList(c);
            },
            this, nullptr, PRIORITY_NORMAL);
    }
    return true;
}

void AchievementBox::showBox() {
    BoxViewBase::showBox();
    // Underway is passed as the status that plays neither sound nor light, since opening the box
    // is not a claim.
    const bool hasFinished = updateList(AchievementProgressStatus_Underway);
    AdsServicePort::get().listen(this, [this](AdsEvent) { updateBtnEnabled(); });
    _listening = true;
    const bool adOk = updateBtnEnabled();
    StatsCollector::getInstance()->onEvent("10101", 0, hasFinished ? 1 : 0, adOk ? 1 : 0, 0);
}

bool AchievementBox::updateList(AchievementProgressStatus status) {
    if (status == AchievementProgressStatus_Received) {
        GameMusic::getInstance()->playSoundEffect("reward", false, 1.0F);
        progressviews::playRewardLight(_container, nullptr);
    }
    _list->removeAllItems();
    bool hasFinished = false;
    int finishedShown = 0;
    if (Models::achievements) {
        for (auto& [key, record] : Models::achievements->getRecords()) {
            if (!record.cfg || record.cfg->group != 0) continue;
            if (record.state == AchievementState_Underway) {
                _list->appendItem(getItem(&record, key));
            } else if (record.state == AchievementState_Finished) {
                // finishedShown is the next slot in the finished part. With A under way, then B
                // and C finished, the list grows as A, then B A, then B C A, so finished rows keep
                // their order among themselves.
                _list->insertItem(getItem(&record, key), finishedShown++);
                hasFinished = true;
            }
        }
    }
    // The rows are new clones, so their claim buttons must be brought in line with the ad state
    // after every rebuild.
    updateBtnEnabled();
    return hasFinished;
}

bool AchievementBox::updateBtnEnabled() {
    const bool adOk = AdsServicePort::get().enabled(kAdPoint, true);
    if (_list) {
        for (engine::ui::Widget* item : _list->items())
            progressviews::enable(seek<engine::ui::Widget>(item, "btn_claim"), adOk);
    }
    return adOk;
}

// Needs a record whose cfg is set, which updateList checks beforehand. The key must be the one the
// record is stored under, because the claim handler looks it up again.
engine::ui::Widget* AchievementBox::getItem(AchievementProgressInfo* record, int key) {
    AchievementCfg* level = record->cfg;
    // A level is listed by its first condition and its first reward; one without is misconfigured.
    if (level->condition.empty() || level->reward.empty() || record->values.empty())
        throw std::out_of_range(kCfgKeyNotFound);
    const AchievementConditionCfg& condition = *level->condition.front();
    const RewardCfg& reward = *level->reward.front();
    const bool finished = record->state == AchievementState_Finished;

    engine::ui::Widget* item = ViewHelper::cloneWidget(_item);
    item->setVisible(true);
    progressviews::setText(item, "lb_above", level->name);
    progressviews::setText(item, "lb_bottom", condition.des);
    if (auto* count = seek<engine::ui::Text>(item, "lb_num_reward")) {
        // A single reward shows no number: a count of 1 hides the label, a count of 5 shows "x5".
        count->setVisible(reward.count >= 2);
        if (reward.count >= 2) count->setText(progressviews::countText(reward.count));
    }
    if (engine::Node* icon = seek(item, "ico_reward")) {
        if (reward.type == RewardType_Decorations) {
            if (engine::Node* portrait = decorationPortrait(reward)) icon->addChild(portrait);
        } else if (reward.type == RewardType_Resource) {
            if (engine::ui::Widget* diamond = ViewHelper::cloneWidget(_diamondIcon)) {
                diamond->setVisible(true);
                // The clone carries the position of its source in the layout, so it is moved to
                // the origin of the reward icon.
                diamond->setPosition(0, 0);
                icon->addChild(diamond);
            }
        }
    }
    show(seek(item, "select"), finished);
    const int counter = condition.shownProgress(record->values.front());
    const int target = condition.shownTarget();
    if (auto* bar = seek<engine::ui::LoadingBar>(item, "bar_grass")) {
        // A progress of 3 out of 4 gives 75. A target of 0 would divide by zero and is shown as a
        // full bar.
        const float percent = target != 0 ? static_cast<float>(counter) / static_cast<float>(target) * 100.0F : 100.0F;
        bar->setPercent(percent);
    }
    progressviews::setText(item, "lb_num_grass1", std::to_string(counter));
    progressviews::setText(item, "lb_num_grass2", std::to_string(target));
    show(seek(item, "yes"), false);
    show(seek(item, "no"), !finished);
    if (auto* claim = seek<engine::ui::Widget>(item, "btn_claim")) {
        btnAddClickEventListener(
            claim, [this](engine::ui::Widget* sender) { onItemBtnClick(sender); }, "btn_normal", true);
        claim->setVisible(finished);
        // The key is stored, not the record pointer, so a tap after the record has gone finds
        // nothing and is ignored.
        claim->setTag(key);
    }
    return item;
}

void AchievementBox::onItemBtnClick(engine::ui::Widget* sender) {
    if (!sender || !Models::achievements || !Controllers::achievement) return;
    auto& records = Models::achievements->getRecords();
    auto found = records.find(sender->tag());
    if (found == records.end()) return;
    // The row is left alone here; the list changes when a status post arrives.
    Controllers::achievement->receiveAchievementReward(nullptr, &found->second, true);
}

void AchievementBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

void AchievementBox::stopListening() {
    if (!_listening) return;
    // Cleared first, so each registration made by showBox is ended once, whichever of closeBox and
    // the destructor comes first.
    _listening = false;
    AdsServicePort::get().stopListening(this);
}

void AchievementBox::closeBox() {
    stopListening();
    // Removes the three status observers that init registered under this pointer.
    NotificationManager::getInstance()->removeObserverAll(this);
    BoxViewBase::closeBox();
}
