/*
 * Turns game events into achievement and task progress, and pays out the rewards of finished
 * records. The event methods translate what happened into a type, a value and a flag, and
 * updateAchievement passes these to the matching conditions of the underway records. Reward claims
 * run from a receive method, through an ad or an animation where one applies, to grantAchievement
 * or grantTask. Since those waits can outlive the models, the boxes and this controller, the
 * callbacks carry a Claim and a box id by value and look everything up again when they run.
 */
#include "progress/AchievementController.h"

#include <algorithm>

#include "config/GameIds.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "player/Models.h"
#include "player/UIController.h"
#include "player/UserController.h"
#include "progress/AchievementInfo.h"
#include "progress/TaskRewardAnimation.h"
#include "residents/HumanResourceInfo.h"
#include "tower/BuildingInfo.h"
#include "tower/FloorInfoBase.h"
#include "tower/ResidentInfo.h"
#include "tower/ShopInfo.h"
#include "tower/VIPRoomInfo.h"
#include "tower/WarehouseInfo.h"

namespace {

// A claim waiting for an ad or an animation: it is granted only while the current model still
// holds the record on the claimed level, finished. The ad may answer after a load replaced the
// models, or answer twice.
struct Claim {
    int key = 0;
    // The configuration the record had when claimed. A record that has since moved to another one
    // no longer matches, so an old claim cannot collect the next level's reward.
    AchievementCfg* level = nullptr;

    // Finds the key by comparing addresses, so the record must be non-null and must live in the
    // current model's map, not be a copy. If it is not found, the key stays 0.
    static Claim of(AchievementProgressInfo* record) {
        Claim c;
        c.level = record->cfg;
        if (Models::achievements)
            for (auto& [key, r] : Models::achievements->getRecords())
                if (&r == record) c.key = key;
        return c;
    }
    AchievementProgressInfo* current() const {
        if (!Models::achievements) return nullptr;
        AchievementProgressInfo* r = Models::achievements->getRecord(key);
        return r && r->cfg == level && r->state == AchievementState_Finished ? r : nullptr;
    }
};

// Id 0 stands for no box; the callers below pass it when they were given a null box.
BoxViewBase* openBox(int id) { return id ? GameView::getInstance()->getBoxById(id) : nullptr; }

}  // namespace

void AchievementController::init(const std::function<void(int)>& done) { ControllerBase::init(done); }

// Offers the event to every underway record. The meaning of value depends on the type: for some it
// is a step such as 1 or -1, for others the id of a floor or a level.
void AchievementController::updateAchievement(AchievementEventType event, int value, bool flag) {
    if (!Models::achievements) return;
    for (auto& [key, record] : Models::achievements->getRecords()) {
        const auto& conditions = record.cfg->condition;
        for (std::size_t i = 0; i < conditions.size(); ++i) {
            // The state is tested again for each condition, because an update in this same loop
            // may already have taken the record out of the underway state.
            if (conditions[i]->type != event || !record.getIsUnderway()) continue;
            // The index tells the record which of its conditions moved; syncDreamJob reads values
            // with the same index.
            record.updateProgress(static_cast<int>(i), value, flag);
        }
    }
}

// Brings dream-job progress in line with the total in Models::hr by sending the difference as a
// step. With 7 in the model and 5 in the record it sends 2; with 4 in the model it sends -1.
void AchievementController::syncDreamJob() {
    if (!Models::achievements || !Models::hr) return;
    for (auto& [key, record] : Models::achievements->getRecords()) {
        if (!record.getIsUnderway()) continue;
        const auto& conditions = record.cfg->condition;
        for (std::size_t i = 0; i < conditions.size(); ++i) {
            if (conditions[i]->type != AchievementEventType_DreamJob) continue;
            const int delta = Models::hr->getDreamJobCount() - record.values.at(i);
            if (delta != 0) updateAchievement(AchievementEventType_DreamJob, delta, true);
            // The first underway dream-job condition sets the step for all, since
            // updateAchievement has already passed it to every matching one. Going on could send a
            // second step to records already adjusted.
            return;
        }
    }
}

void AchievementController::hireResident(ResidentInfo* resident, ResidentInfo*) {
    syncDreamJob();
    if (!resident) return;
    ShopInfo* shop = resident->getShop();
    // The value names the shop's floor and the flag says whether its staff is complete, so a
    // partly staffed shop reports false.
    if (shop) updateAchievement(AchievementEventType_ShopStaffed, shop->getFloorCfg()->id, shop->getIsWorkerFull());
}

// Reports one hired group. Levels 4 and 5 count as senior, 6 and above as top, and lower ones only
// in the total. Levels 3, 4, 6 and 7 give 1 senior, 2 top and 4 residents. A null entry has level
// 0 but still counts in the total.
void AchievementController::employResidents(const std::vector<ResidentInfo*>& residents) {
    int senior = 0;
    int top = 0;
    for (ResidentInfo* r : residents) {
        const int level = r && r->getCfg() ? r->getCfg()->level : 0;
        if (level == 4 || level == 5) ++senior;
        else if (level >= 6) ++top;
    }
    if (senior > 0) updateAchievement(AchievementEventType_SeniorResidents, senior, true);
    if (top > 0) updateAchievement(AchievementEventType_TopResidents, top, true);
    updateAchievement(AchievementEventType_Residents, static_cast<int>(residents.size()), true);
    // Recruitment counts calls, not people: one step whatever the size of the list.
    updateAchievement(AchievementEventType_Recruitment, 1, true);
}

// Takes back what employResidents added for one resident, except the recruitment step. The level
// bounds must stay the same in both methods, or the senior and top counts drift apart from the
// residents. A null resident still lowers the total.
void AchievementController::expelResidents(ResidentInfo* resident) {
    const int level = resident && resident->getCfg() ? resident->getCfg()->level : 0;
    if (level > 5) updateAchievement(AchievementEventType_TopResidents, -1, true);
    else if (level > 3) updateAchievement(AchievementEventType_SeniorResidents, -1, true);
    updateAchievement(AchievementEventType_Residents, -1, true);
}

void AchievementController::fireResidents(const std::vector<ResidentInfo*>& residents) {
    for (ResidentInfo* r : residents) {
        ShopInfo* shop = r ? r->getShop() : nullptr;
        // The shop is read from the resident, so this has to run while getShop still answers the
        // shop being left.
        if (shop) updateAchievement(AchievementEventType_ShopStaffed, shop->getFloorCfg()->id, false);
    }
    // One sync after the loop is enough, because it compares with the model's total instead of
    // counting residents.
    syncDreamJob();
}

void AchievementController::addFriend() { updateAchievement(AchievementEventType_Friends, 1, true); }

void AchievementController::removeFriend() { updateAchievement(AchievementEventType_Friends, -1, true); }

void AchievementController::buildFloor(FloorInfoBase*) {
    updateAchievement(AchievementEventType_FloorBuilt, 1, true);
    // Unlocking comes after the event, once the loop over the records has ended.
    if (Models::achievements) Models::achievements->unlockAchievements();
}

void AchievementController::decorateFloor(DecoratingFloorInfo* floor) {
    FloorCfg* target = floor ? floor->getTargetFloorCfg() : nullptr;
    if (!target) return;
    // A shop raises two events with the same id: this general one and the shop one below.
    updateAchievement(AchievementEventType_FloorDecorated, target->id, true);
    // Every floor under decoration carries the same configuration of its own: what it becomes
    // tells whether a shop is being made.
    if (target->kind == FloorType_Shop) updateAchievement(AchievementEventType_ShopDecorated, target->id, true);
}

void AchievementController::getDecoration() { updateAchievement(AchievementEventType_Decoration, 1, true); }

void AchievementController::finishElevatorTask(ElevatorTaskType type) {
    // The test relies on the order of the enumerators: a type placed between these two counts as a
    // visitor, any other as a guest.
    if (type >= ElevatorTaskType_GoldVisitor && type <= ElevatorTaskType_DiamondVisitor)
        updateAchievement(AchievementEventType_VisitorDelivered, 1, true);
    else updateAchievement(AchievementEventType_GuestDelivered, 1, true);
}

void AchievementController::startSell(OrderInfo*) { updateAchievement(AchievementEventType_SaleStarted, 1, true); }

void AchievementController::activateVIPRoom(VIPRoomInfo*) { updateAchievement(AchievementEventType_VIPRoom, 1, true); }

void AchievementController::upgradeWarehouse(WarehouseInfo* warehouse) {
    // Sends the id of the level reached, not a step of 1.
    if (warehouse && warehouse->getLevel())
        updateAchievement(AchievementEventType_WarehouseLevel, warehouse->getLevel()->id, true);
}

void AchievementController::expandHouse(HouseInfo*) { updateAchievement(AchievementEventType_HouseExpanded, 1, true); }

// The catch-up events go out before the box opens, so that it can show progress that is up to
// date.
void AchievementController::clickShowAchievement() {
    VIPRoomInfo* room = Models::building ? Models::building->getVIPRoom() : nullptr;
    if (room && room->getSlots().size() >= 2) updateAchievement(AchievementEventType_VIPRoom, 1, true);
    syncDreamJob();
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_ACHIEVEMENT);
}

void AchievementController::clickShowTask(int group) {
    // The pointer refers to this method's own parameter and is valid only until the method
    // returns; a receiver that needs the group later must copy it.
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_TASK, &group);
}

// The reward is paid from record->cfg before the model marks the record as received, and the home
// notice is refreshed last so that it reflects the new state.
void AchievementController::grantAchievement(AchievementProgressInfo* record) {
    if (Controllers::user) Controllers::user->receiveRewardWithRate(record->cfg->reward, 1);
    if (Models::achievements) Models::achievements->receiveReward(record);
    if (Controllers::ui) Controllers::ui->updateHomeItemNoticeState();
    addEvent("10104", 0, 0, 0, 0);
}

void AchievementController::receiveAchievementReward(BoxViewBase*, AchievementProgressInfo* record, bool byAd) {
    if (!record || record->state != AchievementState_Finished) return;
    addEvent("10103", 0, 0, 0, 0);
    if (!byAd) {
        grantAchievement(record);
        return;
    }
    AdsService& ads = AdsServicePort::get();
    // Without an ad nothing is granted and the record stays finished, so it can be claimed again.
    if (!ads.enabled(kAchievementAdPoint, true)) return;
    const Claim claim = Claim::of(record);
    // The controller may be gone when the ad answers (a logout): the current one grants.
    ads.show(kAchievementAdPoint, [claim](AdsEvent event) {
        AchievementController* self = Controllers::achievement;
        if (event != AdsEvent_Complete || !self) return;
        if (AchievementProgressInfo* r = claim.current()) self->grantAchievement(r);
    });
}

void AchievementController::grantTask(int boxId, AchievementProgressInfo* record, int rate) {
    if (Controllers::user) Controllers::user->receiveRewardWithRate(record->cfg->reward, rate);
    if (Models::achievements) Models::achievements->receiveReward(record);
    if (Controllers::ui) Controllers::ui->updateHomeItemNoticeState();
    // The box is looked up by id at this point, because it may have closed since the claim was
    // made.
    if (BoxViewBase* box = openBox(boxId); box && Controllers::box) Controllers::box->closeBox(box);
}

// Pays a task at the given rate once the animation calls back. The claim is taken anew here and
// checked again in done, since the record can change while the animation plays.
void AchievementController::showTaskReward(BoxViewBase* box, AchievementProgressInfo* record, int rate) {
    const Claim claim = Claim::of(record);
    const int boxId = box ? box->getBoxId() : 0;
    auto done = [boxId, claim, rate] {
        AchievementController* self = Controllers::achievement;
        if (!self) return;
        if (AchievementProgressInfo* r = claim.current()) self->grantTask(boxId, r, rate);
    };
    // With no open box there is nothing to animate, so the reward is granted at once.
    if (BoxViewBase* open = openBox(boxId)) TaskRewardAnimationPort::get().play(open, done);
    else done();
}

// A plain claim pays at rate 1; a completed ad pays at rate 2. The ad path checks its claim when
// the ad answers, and showTaskReward then makes a second one for the animation.
void AchievementController::receiveTaskReward(BoxViewBase* box, AchievementProgressInfo* record, bool byAd) {
    if (!record || record->state != AchievementState_Finished) return;
    // Copied out so that the ad callback can log the task without touching the record pointer.
    const int taskId = record->cfg->taskId;
    if (!byAd) {
        addEvent("10206", 0, taskId, 0, 0);
        showTaskReward(box, record, 1);
        return;
    }
    addEvent("10204", 0, taskId, 0, 0);
    AdsService& ads = AdsServicePort::get();
    if (!ads.enabled(kTaskAdPoint, true)) return;
    const Claim claim = Claim::of(record);
    ads.show(kTaskAdPoint, [boxId = box ? box->getBoxId() : 0, claim, taskId](AdsEvent event) {
        AchievementController* self = Controllers::achievement;
        if (event != AdsEvent_Complete || !self) return;
        AchievementProgressInfo* r = claim.current();
        if (!r) return;
        self->addEvent("10205", 0, taskId, 0, 0);
        // The box may have closed while the ad played.
        self->showTaskReward(openBox(boxId), r, 2);
    });
}
