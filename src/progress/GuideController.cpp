#include "progress/GuideController.h"

#include <stdexcept>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Log.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/NotificationManager.h"
#include "framework/SceneController.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "player/Models.h"
#include "player/UserInfo.h"
#include "player/views/UserMainUIView.h"
#include "player/views/avatar/SelectAvatarBox.h"
#include "progress/GuideInfo.h"
#include "progress/TutorialMining.h"
#include "progress/views/GuideViewBase.h"
#include "residents/HumanResourceInfo.h"
#include "tower/BuildingController.h"
#include "tower/BuildingInfo.h"
#include "tower/FloorInfoBase.h"
#include "tower/ShopInfo.h"
#include "tower/TowerStatus.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/WarehouseInfo.h"
#include "tower/boxes/ShopBoxView.h"
#include "tower/views/BuildingView.h"

namespace {

// From the moment a check is handed to the next tick until it has run.
bool gCheckPending = false;

constexpr int kEmptyNameText = 10048;
constexpr int kBadNameText = 10049;

bool matches(bool x, int v) { return x == (v != 0); }

int floors() { return Models::building ? Models::building->getFloorCount() : 0; }

GameView* view() { return GameView::getInstance(); }

bool noBox() { return view()->getBoxList().empty(); }

UserMainUIView* mainUI() { return dynamic_cast<UserMainUIView*>(view()->getCurUIView()); }

bool mainUIShown() { return mainUI() != nullptr; }

bool menuShown() {
    UserMainUIView* ui = mainUI();
    return ui && ui->getMenuVisible();
}

bool elevatorPanelShown() {
    UserMainUIView* ui = mainUI();
    return ui && ui->getElevatorContainerVisible();
}

ShopInfo* topShop() {
    if (view()->getTopBoxType() != GameView::BOX_SHOP) return nullptr;
    auto* box = dynamic_cast<ShopBoxView*>(view()->getTopBox());
    return box ? box->getShop() : nullptr;
}

UserBuildingView* towerView() {
    auto* scene = dynamic_cast<UserBuildingSceneView*>(view()->getCurScene());
    return scene ? scene->getBuildingView() : nullptr;
}

// floor: the floor a floor step points at, 0 for the step's own.
void showStep(GuideStepCfg* step, int floor) {
    if (GuideViewBase* overlay = GuideViewBase::getInstance()) overlay->showGuide(step, floor);
}

void closeStep() {
    if (GuideViewBase* overlay = GuideViewBase::getInstance()) overlay->closeGuide();
}

bool miningShown() { return view()->getCurSceneType() == GameView::SCENE_MINING && Models::mining; }

bool manualScoop() { return TutorialMiningPort::get().isManualScoop(); }

bool usedUp(int id) { return cfgAt(Models::guide ? &Models::guide->steps : nullptr, id).getIsUsedUp(); }

int64_t gold() { return Models::user ? Models::user->getResourceCount(ResourceId_Gold) : 0; }

std::string text(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }

}  // namespace

const std::map<int, GuideConditionCheck>& GuideConditionChecks() {
    static const std::map<int, GuideConditionCheck> checks =
        {
            {0,
             [](int v,
                void*) { return matches(view()->getCurSceneType() == GameView::SCENE_USER_BUILDING && noBox(), v); }},
            {1, [](int v, void*) { return view()->getTopBoxType() == v; }},
            {2, [](int v, void*) { return floors() < v; }},
            {3, [](int v, void*) { return floors() > v; }},
            {4, [](int v, void*) { return usedUp(v); }},
            {5, [](int v, void*) { return !usedUp(v); }},
            {6,
             [](int v, void*) {
        if (!mainUIShown() || menuShown()) return false;
        WarehouseInfo* warehouse = Models::building ? Models::building->getWarehouse() : nullptr;
        return matches(warehouse && warehouse->getIsAbleToUpgrade(), v);
             }},
            {7, [](int v, void*) { return Models::hr && Models::hr->getHasJobResidentNum() < v; }},
            {8, [](int v, void*) { return Models::hr && Models::hr->getHasJobResidentNum() > v; }},
            {9,
             [](int v, void*) {
        ShopInfo* shop = topShop();
        return matches(shop && shop->getWorkerCount() >= 1, v);
             }},
                                                    {10,
                                                     [](int v, void*) {
        ShopInfo* shop = topShop();
        return matches(shop && shop->getState() == ShopState::Selling, v);
                                                     }},
        {11, [](int v, void*) { return matches(Models::building && Models::building->getIsAbleToBuildFloor(), v); }},
        {12, [](int v, void*) { return Models::building && Models::building->getFloorCount(FloorType_House) < v; }},
        {13, [](int v, void*) { return Models::building && Models::building->getFloorCount(FloorType_House) > v; }},
        {14,
         [](int v, void*) {
        bool finished = false;
        if (Models::building)
            for (ShopInfo* shop : Models::building->getShopList())
                finished = finished || shop->getState() == ShopState::Finished;
        return matches(finished, v);
         }},
        {15, [](int v, void*) { return gold() < v; }}, {16, [](int v, void*) { return gold() > v; }},
        {17, [](int, void*) { return true; }},
        {18, [](int v, void*) { return matches(Models::hr && Models::hr->getIsHaveIdelResident(), v); }},
        {19, [](int, void*) { return miningShown() && !manualScoop(); }},
        {20, [](int, void*) { return miningShown() && manualScoop(); }},
        {21,
         [](int, void*) { return miningShown() && manualScoop() && TutorialMiningPort::get().isManualMinerCrazy(); }},
        // The first sequence points at a rough floor by its number: once that floor is decorated
        // the sequence would point at what is gone, with every timer paused.
        {22,
         [](int v, void*) {
        FloorInfoBase* floor = Models::building && v >= 1 && v <= Models::building->getFloorCount()
                                   ? Models::building->getFloor(v)
                                   : nullptr;
        return floor && floor->getFloorType() == FloorType_Rough;
         }},
        {30, [](int, void*) { return noBox() && mainUIShown() && !menuShown() && !elevatorPanelShown(); }},
        };
    return checks;
}

bool GuideController::isCheckPending() { return gCheckPending; }

GuideController::GuideController() : _self(std::make_shared<GuideController*>(this)) {}

GuideController::~GuideController() {
    *_self = nullptr;
    // The step shown is of the tutorial this controller ran, whose models go with it (a logout):
    // the overlay must not stay over the next scene, nor point into tables that may be replaced.
    GuideViewBase* overlay = GuideViewBase::existingInstance();
    if (overlay && overlay->isActive()) overlay->closeGuide();
    stopDelayTimer();
    giveTimersBack();
    NotificationManager::getInstance()->removeObserverAll(this);
}

void GuideController::stopDelayTimer() {
    if (_delayTimer != 0) TimerManager::getInstance()->stop(_delayTimer);
    _delayTimer = 0;
}

void GuideController::giveTimersBack() {
    if (!_timersPaused) return;
    _timersPaused = false;
    TimerManager::getInstance()->resumeAll();
}

void GuideController::stepCovered() {
    // The game goes on under a box or in another scene: a pause would hold it with nothing to tap.
    giveTimersBack();
}

void GuideController::stepUncovered() {
    // The loading box is no action of the player's: it dismisses nothing.
    if (Models::guide && Models::guide->getExecuting()) return;
    checkGuide(nullptr);
}

void GuideController::stepTapped() {
    GuideStepInfo* running = Models::guide ? Models::guide->getExecuting() : nullptr;
    _tappedSequence = running ? running->getSequenceId() : 0;
    _tappedStep = running && running->cfg ? running->cfg->index : 0;
}

void GuideController::stepLost() {
    giveTimersBack();
    GuideInfo* guide = Models::guide;
    GuideStepInfo* running = guide ? guide->getExecuting() : nullptr;
    if (!running) return;
    stopDelayTimer();
    const int id = running->getSequenceId();
    // Counted as a run, as a dismissal is: started again, it would lose its target the same way.
    guide->removeExecutingStep();
    engine::logTag(engine::LogLevel::Warn, "guide", "tutorial sequence %d lost its target; stopped", id);
}

void GuideController::init(const std::function<void(int)>& done) {
    // A check queued by the controller of an earlier login died with its timers.
    modelsReplaced();
    _done = done;
    if (Models::user && !Models::user->getProfile() && Configures::system) {
        auto& avatars = cfgAt(Configures::system->userInitResidentIds, GenderType_Boy);
        if (avatars.empty()) throw std::out_of_range(kCfgKeyNotFound);
        const long index = Utils::getRandomNumber(0, static_cast<long>(avatars.size()) - 1);
        SystemCfg::UserInitResidentCfg* entry = avatars.at(static_cast<std::size_t>(index));
        Models::user->setProfile(entry->resident ? entry->resident->name : std::string(), entry);
    }
    loadMainScene();
}

void GuideController::modelsReplaced() {
    // A check queued before the replacement died with the timers.
    gCheckPending = false;
    auto* sales = NotificationManager::getInstance()->getImpl(ShopStatus_SellFinished);
    sales->removeObserver(this);
    sales->addObserver(
        ShopStatus_SellFinished, [this](const ShopStatus&, FloorInfoBase*, const ShopEvent&) { checkGuide(nullptr); },
        this, nullptr, PRIORITY_NORMAL);
}

void GuideController::loadMainScene() {
    getGameView()->setNormalImgVisible(true);
    if (!Controllers::scene) {
        if (auto done = std::move(_done)) done(1);
        return;
    }
    Controllers::scene->loadMainScene([self = _self] {
        if (*self) (*self)->mainSceneLoaded();
    });
}

void GuideController::mainSceneLoaded() {
    _started = true;
    getGameView()->setNormalImgVisible(false);
    GuideStepInfo* running = Models::guide ? Models::guide->getExecuting() : nullptr;
    if (running) execStep(running, true);
    else checkGuide(nullptr);
    // Reported once: a profile made later loads the scene again.
    if (_done) {
        auto done = std::move(_done);
        _done = nullptr;
        done(0);
    }
}

void GuideController::checkGuide(void* data) {
    if (!_started || Models::isVisiting) return;
    GuideInfo* guide = Models::guide;
    if (!guide || guide->getIsFinished() || gCheckPending) return;
    if (GuideStepInfo* running = guide->getExecuting()) {
        // The player did what the step asked: the overlay moves it on at the next frame, once what
        // the tap opens is there; it is not dismissed meanwhile.
        if (running->getSequenceId() == _tappedSequence && running->cfg->index == _tappedStep) return;
        if (running->cfg->force) return;
        stopDelayTimer();
        giveTimersBack();
        guide->removeExecutingStep();
        closeStep();
    }
    gCheckPending = true;
    TimerManager::getInstance()->performAtMainThread([self = _self, data] {
        if (*self) (*self)->runCheck(data);
        else gCheckPending = false;
    });
}

void GuideController::runCheck(void* data) {
    closeStep();
    if (GuideInfo* guide = Models::guide) {
        for (auto& [id, sequence] : guide->steps) {
            if (sequence.getIsUsedUp() || !checkCondition(&sequence, data)) continue;
            guide->startGuide(&sequence);
            execStep(&sequence, false);
            break;
        }
    }
    gCheckPending = false;
}

bool GuideController::checkCondition(GuideStepInfo* sequence, void* data) {
    const auto& checks = GuideConditionChecks();
    for (auto& [type, value] : sequence->cfg->condition) {
        if (!cfgAt(checks, type)(value, data)) return false;
    }
    return true;
}

void GuideController::execStep(GuideStepInfo* sequence, bool resume) {
    GuideStepCfg* step = sequence->cfg;
    stopDelayTimer();
    _tappedSequence = 0;
    _tappedStep = 0;
    // Only the own tower has a tower view to move.
    UserBuildingView* tower = getGameView()->getCurSceneType() == GameView::SCENE_USER_BUILDING ? towerView() : nullptr;
    if (tower && step->movefloor >= 1) tower->floorSlowMoveToCenter(step->movefloor);
    else if (tower && step->movefloor == -200) tower->activateBasement(true, 0);
    else if (tower && step->movefloor == -100) tower->moveToRoof();
    if (resume && step->clickfloor >= 1 && Models::building) {
        // The tower of the save may be lower than the data expects: the tap is skipped, the step shown.
        if (step->clickfloor > Models::building->getFloorCount())
            engine::logTag(engine::LogLevel::Warn, "guide", "tutorial step of sequence %d taps floor %d of %d; skipped",
                           step->cfgId, step->clickfloor, Models::building->getFloorCount());
        else if (Controllers::building)
            Controllers::building->clickFloor(Models::building->getFloor(step->clickfloor), nullptr);
    }
    int data = 0;
    if (step->condition.count(14) && Models::building) {
        for (FloorInfoBase* floor : Models::building->getFloorList()) {
            auto* shop = floor->getFloorType() == FloorType_Shop ? dynamic_cast<ShopInfo*>(floor) : nullptr;
            if (shop && shop->getState() == ShopState::Finished) {
                data = floor->getNumber();
                break;
            }
        }
    }
    // Paused only for a step that waits for a tap: a step that advances by its own timer needs
    // the timers running.
    if (step->stoptimer && step->delay < 1) {
        if (!_timersPaused) TimerManager::getInstance()->pauseAll();
        _timersPaused = true;
    } else {
        giveTimersBack();
    }
    // The overlay may find the step's target gone and give the step up (stepLost) while showing it.
    showStep(step, data);
    if (step->delay >= 1 && Models::guide && Models::guide->getExecuting() == sequence) {
        // The timer advances only the step it was set for: once that step was dismissed it must
        // not move another sequence on.
        const int id = sequence->getSequenceId();
        const int index = step->index;
        _delayTimer = TimerManager::getInstance()->alloc(
            [alive = _self, id, index](void*) {
            GuideController* self = *alive;
            if (!self) return;
            self->_delayTimer = 0;
            GuideStepInfo* running = Models::guide ? Models::guide->getExecuting() : nullptr;
            if (running && running->getSequenceId() == id && running->cfg->index == index) self->clickNextStep();
            },
            0.0F, static_cast<float>(step->delay), 1);
    }
}

double GuideController::secondsToMoveOn() const {
    return _delayTimer != 0 ? TimerManager::getInstance()->secondsToNextFiring(_delayTimer) : -1;
}

void GuideController::clickNextStep() {
    GuideInfo* guide = Models::guide;
    if (!guide || !guide->getExecuting()) return;
    const int id = guide->getExecuting()->getSequenceId();
    if (GuideStepInfo* next = guide->executeNextStep()) {
        execStep(next, false);
        return;
    }
    stopDelayTimer();
    giveTimersBack();
    addEvent(std::to_string(id + 40000), 0, 0, 0, 0);
    // Once the tutorial is over no check runs that would close the overlay.
    if (guide->getIsFinished()) closeStep();
    checkGuide(nullptr);
}

void GuideController::clickRandomName(SelectAvatarBox* box) {
    if (!Models::guide) return;
    // Drawn with or without a box to show it in: the draw belongs to the game's sequence of draws.
    const std::string name = Models::guide->getRandomUserName();
    if (box) box->setName(name);
}

void GuideController::clickGender(SelectAvatarBox* box, GenderType gender) {
    if (!Models::guide) return;
    // Drawn with or without a box, as the name is.
    const std::vector<ResidentInfo*> figures = Models::guide->getUserResidents(gender);
    if (box) box->setResidentView(figures);
}

void GuideController::clickSaveProfile(const std::string& name, ResidentInfo* avatar) {
    if (name.empty()) {
        if (Controllers::box) Controllers::box->showNoticeView(text(kEmptyNameText), {});
        return;
    }
    if (name.size() > kMaxNameBytes || Configures::matchesSensitiveWords(name)) {
        if (Controllers::box) Controllers::box->showNoticeView(text(kBadNameText), {});
        return;
    }
    if (!avatar || !Models::user || !Configures::system) return;
    for (auto& [gender, entries] : Configures::system->userInitResidentIds) {
        for (SystemCfg::UserInitResidentCfg* entry : entries) {
            if (entry->resident != avatar->getResidentCfg()) continue;
            Models::user->setProfile(name, entry);
            loadMainScene();
            return;
        }
    }
}
