/*
 * Connects the achievements and the tutorial to code that reaches them through ports and model
 * factories. The adapters hold no state of their own: they look up the Models and Controllers
 * globals at the moment of a call and fall back to doing nothing, or to an empty answer, when the
 * object is absent. Tower events thus travel through a port to the achievement controller, while
 * changes of a record come back as posts that are translated into task ids for an observer.
 * registerProgress runs the registration steps in sequence.
 */
#include "progress/ProgressRegistry.h"

#include <memory>
#include <string>

#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/NotificationManager.h"
#include "framework/Tutorial.h"
#include "player/Models.h"
#include "player/PlayerProgress.h"
#include "player/StateReport.h"
#include "player/StatsInfo.h"
#include "player/views/MainUiTasks.h"
#include "player/views/avatar/AvatarChoices.h"
#include "player/views/avatar/SelectAvatarBox.h"
#include "progress/AchievementController.h"
#include "progress/AchievementInfo.h"
#include "progress/GuideController.h"
#include "progress/GuideInfo.h"
#include "progress/LocalReminders.h"
#include "progress/views/GuideViewBase.h"
#include "progress/views/ProgressViewsRegistry.h"
#include "tower/BuildingController.h"
#include "tower/TowerEvents.h"

namespace {

// The tutorial controller while it exists, and its overlay.
class GuideTutorial final : public Tutorial {
public:
    // The controller is tested on each call, so a request made while there is none is dropped, not
    // queued for later.
    void checkGuide(void* target) override {
        if (Controllers::guide) Controllers::guide->checkGuide(target);
    }
    void stepCovered() override {
        if (Controllers::guide) Controllers::guide->stepCovered();
    }
    void stepUncovered() override {
        if (Controllers::guide) Controllers::guide->stepUncovered();
    }
    // Asking for the overlay is enough to create it on the first call. GuideViewBase keeps the
    // owning reference, so the caller gets a borrowed pointer.
    engine::Node* overlay() override { return GuideViewBase::getInstance(); }
};

// Each factory receives the saved JSON of its member, or null when there is none. With JSON the
// model restores its state from it, otherwise it starts from the configuration tables.
void registerModels() {
    Models::registerMember<AchievementInfo>("achievement", Models::achievements, [](const rapidjson::Value* v) {
        auto model = std::make_unique<AchievementInfo>();
        if (v) model->initWithJson(*v);
        else model->initWithConfigure();
        // Ownership passes to the caller here. Until this line the unique_ptr frees the model if
        // its initialisation throws.
        return model.release();
    });
    Models::registerMember<GuideInfo>("guideStep", Models::guide, [](const rapidjson::Value* v) {
        auto model = std::make_unique<GuideInfo>();
        if (v) model->initWithJson(*v);
        else model->initWithConfigure();
        return model.release();
    });
    // Without a tutorial model the answer is false, so callers treat the tutorial as still
    // unfinished.
    Models::tutorialFinished = [] { return Models::guide && Models::guide->getIsFinished(); };
    Models::finishedAchievementCount = [] {
        return Models::achievements ? Models::achievements->getFinishedAchievementCount() : 0;
    };
}

// Read afresh by each handler instead of being stored in the adapter, which would otherwise keep a
// pointer to a controller that has been replaced or destroyed.
AchievementController* achievements() { return Controllers::achievement; }

// The achievements hear the tower while their controller exists; the statistics count deliveries.
class AchievementTowerEvents final : public TowerEvents {
public:
    void buildFloor(FloorInfoBase* floor) override {
        if (auto* c = achievements()) c->buildFloor(floor);
    }
    void decorateFloor(DecoratingFloorInfo* floor) override {
        if (auto* c = achievements()) c->decorateFloor(floor);
    }
    void startSell(OrderInfo* order) override {
        if (auto* c = achievements()) c->startSell(order);
    }
    void expandHouse(HouseInfo* house) override {
        if (auto* c = achievements()) c->expandHouse(house);
    }
    void upgradeWarehouse(WarehouseInfo* warehouse) override {
        if (auto* c = achievements()) c->upgradeWarehouse(warehouse);
    }
    void activateVIPRoom(VIPRoomInfo* room) override {
        if (auto* c = achievements()) c->activateVIPRoom(room);
    }
    void employResidents(const std::vector<ResidentInfo*>& list) override {
        if (auto* c = achievements()) c->employResidents(list);
    }
    void hireResident(ResidentInfo* hired, ResidentInfo* former) override {
        if (auto* c = achievements()) c->hireResident(hired, former);
    }
    void fireResidents(const std::vector<ResidentInfo*>& list) override {
        if (auto* c = achievements()) c->fireResidents(list);
    }
    void expelResidents(ResidentInfo* resident) override {
        if (auto* c = achievements()) c->expelResidents(resident);
    }
    void finishElevatorTask(ElevatorTaskType kind) override {
        if (auto* c = achievements()) c->finishElevatorTask(kind);
    }
    // Goes to the statistics model and not to the achievement controller, so a delivery is counted
    // even while that controller does not exist.
    void countElevatorDelivery() override {
        if (Models::stats) Models::stats->incCount(StatsCount_Elevator, 1);
    }
};

class ProgressForPlayer final : public PlayerProgress {
public:
    void decorationsObtained() override {
        if (auto* c = achievements()) c->getDecoration();
    }
    // A save from before the tutorial was stored belongs to a player who is past it.
    std::optional<rapidjson::Value> finishedTutorial(rapidjson::MemoryPoolAllocator<>& a) override {
        // The value is built with the caller's pool allocator, so it must not be used after that
        // allocator is gone.
        return GuideInfo::allFinishedValue(a);
    }
    void startRandomTasks() override {
        if (Models::achievements) Models::achievements->startGenerateRandomTask();
    }
};

void registerAchievementHooks() {
    TowerEventsPort::install(std::make_unique<AchievementTowerEvents>());

    PlayerProgressPort::install(std::make_unique<ProgressForPlayer>());
}

// Builds a snapshot: a later change of the record does not reach a TaskRecord already handed out.
// The record and its cfg must both be non-null.
TaskRecord taskOf(TaskId id, const AchievementProgressInfo* record) {
    TaskRecord task;
    task.id = id;
    task.group = record->cfg->group;
    task.icon = record->cfg->icon;
    task.state = record->state;
    return task;
}

// The key the model holds a record under; its posts name the record itself.
std::optional<TaskId> idOf(const void* record) {
    if (!Models::achievements || !record) return std::nullopt;
    // Compares addresses only and never reads through the pointer, so a record the model does not
    // hold simply gives nullopt. This relies on getRecords giving access to the stored records
    // themselves, not to copies.
    for (auto& [key, r] : Models::achievements->getRecords())
        if (&r == record) return TaskId{key};
    return std::nullopt;
}

class AchievementTasks final : public MainUiTasks {
public:
    bool anyAchievementFinished(int group) override {
        return Models::achievements && Models::achievements->getIsFinishedAnyAchievement(group);
    }
    // Gives at most one task per current group: the first record under way, or the group's first
    // record when none is. With states finished, underway, underway the second record is chosen;
    // with finished, finished it is the first.
    std::vector<TaskRecord> currentTasks() override {
        std::vector<TaskRecord> out;
        if (!Models::achievements) return out;
        for (int group : Models::achievements->getCurrentAchievementGroups()) {
            const std::vector<AchievementProgressInfo*> records = Models::achievements->getAchievementsByGroup(group);
            // The fallback choice. front() requires that a group named as current has at least one
            // record.
            AchievementProgressInfo* shown = records.front();
            for (AchievementProgressInfo* r : records) {
                if (!r->getIsUnderway()) continue;
                shown = r;
                break;
            }
            // The id comes from the map key, since the record is only known by pointer here; a
            // record without a key is left out of the list.
            if (std::optional<TaskId> id = idOf(shown)) out.push_back(taskOf(*id, shown));
        }
        return out;
    }
    std::optional<TaskRecord> describe(TaskId id) override {
        // The id is the integer key of the records. Without a model, or for a key that finds no
        // record, the result is nullopt.
        AchievementProgressInfo* record =
            Models::achievements ? Models::achievements->getRecord(static_cast<int>(id)) : nullptr;
        if (!record) return std::nullopt;
        return taskOf(id, record);
    }
    void observeProgress(void* observer, const std::function<void(AchievementState, TaskId)>& onState) override {
        // A record's code names the state it moved to.
        static_assert(static_cast<int>(AchievementProgressStatus_Underway) == AchievementState_Underway &&
                      static_cast<int>(AchievementProgressStatus_Finished) == AchievementState_Finished &&
                      static_cast<int>(AchievementProgressStatus_Received) == AchievementState_Received);
        // onState is captured by value because the observers outlive this call, and with it the
        // reference parameter.
        const auto onProgress = [onState](AchievementProgressStatus code, TaskId id) {
            onState(static_cast<AchievementState>(code), id);
        };
        for (AchievementProgressStatus code : {AchievementProgressStatus_Underway, AchievementProgressStatus_Finished,
                                               AchievementProgressStatus_Received}) {
            // One registration per status, all under the same observer pointer, so that a single
            // removal by that pointer can end the three of them.
            NotificationManager::getInstance()->getImpl(code)->addObserver(
                code,
                [onProgress](const AchievementProgressStatus& c, AchievementProgressInfo* sender,
                             AchievementCfg* const&) {
                // A post names the record by pointer while the listener works with ids. Posts
                // about a record that the model does not hold are dropped.
                if (std::optional<TaskId> id = idOf(sender)) onProgress(c, *id);
                },
                observer, nullptr, PRIORITY_NORMAL);
        }
    }
};

void registerMainUI() { MainUiTasksPort::install(std::make_unique<AchievementTasks>()); }

class TutorialAvatarChoices final : public AvatarChoices {
public:
    // Without a tutorial model this is an optional that holds an empty list, not nullopt. A caller
    // that tests has_value() therefore still sees an answer.
    std::optional<std::vector<ResidentInfo*>> startingFigures(GenderType gender) override {
        return Models::guide ? Models::guide->getUserResidents(gender) : std::vector<ResidentInfo*>{};
    }
    // As with the figures, a missing model gives an empty name inside the optional and not
    // nullopt.
    std::optional<std::string> randomName() override {
        return Models::guide ? Models::guide->getRandomUserName() : std::string();
    }
    void chooseGender(SelectAvatarBox* box, GenderType gender) override {
        if (Controllers::guide) Controllers::guide->clickGender(box, gender);
    }
    void drawName(SelectAvatarBox* box) override {
        if (Controllers::guide) Controllers::guide->clickRandomName(box);
    }
    void saveProfile(const std::string& name, ResidentInfo* figure) override {
        if (Controllers::guide) Controllers::guide->clickSaveProfile(name, figure);
    }
};

void registerGuide() {
    TutorialPort::install(std::make_unique<GuideTutorial>());
    AvatarChoicesPort::install(std::make_unique<TutorialAvatarChoices>());
}

// The host's state report: which sequence runs and how many are used up.
void reportTutorial() {
    // The static initialiser runs once per process, so a repeated registration does not add the
    // same part to the report again.
    static const bool added = [] {
        StateReport::addPart([] {
            // Read when the report is made, not when the part is added, so the line reflects the
            // model of that moment.
            GuideInfo* guide = Models::guide;
            if (!guide) return std::string();
            // A finished line reads, for example, "tutorial: sequence 3 at step 2 running, 4 of 12
            // sequences used up". A running step without a cfg is reported as step 0.
            std::string line = "tutorial: ";
            if (GuideStepInfo* running = guide->getExecuting())
                line += "sequence " + std::to_string(running->getSequenceId()) + " at step " +
                        std::to_string(running->cfg ? running->cfg->index : 0) + " running";
            else line += "none running";
            return line + ", " + std::to_string(guide->finished) + " of " + std::to_string(guide->steps.size()) +
                   " sequences used up\n";
        });
        return true;
    }();
    (void)added;
}

}  // namespace

// A second call runs the model and port steps again; the guard against a duplicate report part
// lies in reportTutorial itself.
void registerProgress() {
    registerModels();
    registerAchievementHooks();
    registerMainUI();
    registerGuide();
    reportTutorial();
    registerProgressViews();
}
