#include "host/GameState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "config/CommerceCfg.h"
#include "engine/TestHooks.h"
#include "config/Configures.h"
#include "config/SystemCfg.h"
#include "framework/GameView.h"
#include "framework/WaitingBox.h"
#include "mining/MinerInfo.h"
#include "mining/MiningInfo.h"
#include "player/BagInfo.h"
#include "player/Models.h"
#include "player/PlayerStatus.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "player/views/UserMainUIView.h"
#include "tower/BuildingInfo.h"
#include "tower/ElevatorInfo.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/ElevatorView.h"

namespace host {
namespace {

GameView* gameView() { return GameView::m_sInstance; }

UserMainUIView* mainUI() {
    GameView* view = gameView();
    return view ? dynamic_cast<UserMainUIView*>(view->getCurUIView()) : nullptr;
}

const char* carMotion(int state, float velocity) {
    switch (state) {
    case ElevatorView::UP: return "moving up";
    case ElevatorView::DOWN: return "moving down";
    case ElevatorView::RETURNING: return "returning to floor 1";
    case ElevatorView::BRAKING: return velocity > 0 ? "braking going up" : "braking going down";
    case ElevatorView::SETTLING: return "settling";
    default: return "stopped";
    }
}

const char* taskStateName(int state) {
    switch (state) {
    case ElevatorInfo::State_Idle: return "no task";
    case ElevatorInfo::State_Waiting: return "a passenger waits in the hall";
    case ElevatorInfo::State_Steering: return "carrying a passenger";
    case ElevatorInfo::State_AtFloor: return "at the passenger's floor";
    default: return "of no known state";
    }
}

const char* minerStateName(MinerWorkState state) {
    switch (state) {
    case MinerWorkState_Idel: return "idle";
    case MinerWorkState_Scooping: return "digging";
    case MinerWorkState_RewardWaiting: return "reward waiting";
    case MinerWorkState_Sleep: return "asleep";
    case MinerWorkState_Searching: return "searching";
    case MinerWorkState_Walking: return "walking";
    case MinerWorkState_Resting: return "resting";
    case MinerWorkState_Ready: return "ready";
    case MinerWorkState_Flashing: return "flashing";
    }
    return "of no known state";
}

const char* scoopName(MinerScoopState state) {
    switch (state) {
    case MinerScoopState_Auto: return "auto";
    case MinerScoopState_Manual: return "manual";
    case MinerScoopState_Crazy: return "crazy";
    }
    return "of no known mode";
}

void minerLine(std::ostream& out, const char* role, const MinerInfo& miner) {
    out << "  miner " << role << " uid " << miner.uid;
    if (miner.profile) out << " \"" << miner.profile->getName() << "\"";
    out << ": " << minerStateName(miner.getWorkState()) << ", " << scoopName(miner.getScoopState()) << "\n";
}

}  // namespace

std::string elevatorLine() {
    GameView* view = gameView();
    auto* scene = view ? dynamic_cast<UserBuildingSceneView*>(view->getCurScene()) : nullptr;
    UserBuildingView* building = scene ? scene->getBuildingView() : nullptr;
    ElevatorView* car = building ? building->getElevatorView() : nullptr;
    ElevatorInfo* lift = Models::building ? Models::building->getElevator() : nullptr;
    if (!car || !lift) return "";
    std::ostringstream out;
    // The floor the car's floor stands in, as the car counts it when it settles.
    const float height = BuildingViewPool::getInstance()->getFloorSize().height;
    const float y = car->position().y;
    const int floor = height > 0 ? static_cast<int>(static_cast<float>(static_cast<int>(y)) / height + 1) : 1;
    out << "elevator: level " << (lift->getLevel() ? lift->getLevel()->lv : 0) << ", car at floor " << floor;
    if (height > 0) {
        const float into = y / height - std::floor(y / height);
        if (into >= 0.01f) out << " (" << static_cast<int>(into * 100) << "% up to the next)";
    }
    out << ", " << carMotion(car->getState(), car->getVelocity());
    if (car->isSteered()) out << " (steered)";
    const int state = car->getState();
    if ((state == ElevatorView::UP || state == ElevatorView::DOWN || state == ElevatorView::BRAKING) && height > 0) {
        // Where it stops: braking takes its acceleration off the speed each frame, and it then
        // settles on the base of the floor it stands in.
        float v = car->getVelocity();
        float at = y;
        const float brake = car->getAcceleration();
        for (int frame = 0; brake > 0 && std::fabs(v) >= std::numeric_limits<float>::epsilon() && frame < 100000;
             ++frame) {
            v = v > 0 ? std::max(0.0f, v - brake) : std::min(0.0f, v + brake);
            at = std::clamp(at + v * static_cast<float>(engine::test::kFrame), 0.0f, car->getUpperBound());
        }
        out << (state == ElevatorView::BRAKING ? ", stops in floor " : ", released now it stops in floor ")
            << static_cast<int>(static_cast<float>(static_cast<int>(at)) / height + 1);
    }
    out << "; task: " << taskStateName(lift->getTaskState());
    if (lift->getTaskState() != ElevatorInfo::State_Idle) {
        out << ", target floor " << lift->getTargetFloor();
        if (ElevatorInfo::isVIPTask(lift->getTaskType())) out << " (a VIP guest)";
    } else if (Configures::system && Models::building->getFloorCount() < Configures::system->elevatorTaskUnlock) {
        out << " (tasks come from " << Configures::system->elevatorTaskUnlock << " floors on)";
    } else if (lift->getCountdown() > 0) {
        out << ", next in " << lift->getCountdown() << " s";
    }
    UserMainUIView* ui = mainUI();
    if (ui && ui->getElevatorContainerVisible())
        out << "; controls shown (btn_up_elevtor, btn_down_elevtor, btn_close_elevtor; the rest of the screen takes no "
               "taps)";
    out << "\n";
    return out.str();
}

std::string mineLines() {
    GameView* view = gameView();
    MiningInfo* mine = Models::mining;
    if (!view || view->getCurSceneType() != GameView::SCENE_MINING || !mine) return "";
    std::ostringstream out;
    const int most = Configures::system ? Configures::system->miningManualSinewMax : 0;
    out << "mine: stamina " << mine->getSinew() << " of " << most << ", ";
    if (mine->getManualSinewRecoverLeftTime() > 0) out << "next in " << mine->getManualSinewRecoverLeftTime() << " s";
    else out << "not refilling";
    out << ", depth " << mine->getDeep();
    if (UserInfo* user = Models::user)
        out << ", gold " << user->getResourceCount(ResourceId_Gold) << ", diamonds "
            << user->getResourceCount(ResourceId_Diamond);
    out << ", " << (mine->getIsManualScoop() ? "manual" : "auto") << " digging";
    if (mine->getIsManualScoop()) {
        out << " (" << mine->getManualLeftSecond() << " s left, boxes " << mine->getManualBoxCount() << ", energy "
            << mine->getCrazyEnergy() << " of " << mine->getCrazyNeedEnergy();
        if (mine->getManualScoopState() == MinerScoopState_Crazy)
            out << ", crazy " << mine->getCrazyLeftSecond() << " s left";
        out << ")";
    }
    int slots = 0;
    for (const auto& miner : mine->getMiners()) slots += miner != nullptr;
    out << ", miners " << slots << " of " << mine->getMiners().size() << " slots\n";
    if (MinerInfo* own = mine->getOwnMiner()) minerLine(out, "own", *own);
    if (MinerInfo* stand = mine->getDefaultMiner()) minerLine(out, "default", *stand);
    for (std::size_t i = 0; i < mine->getMiners().size(); ++i) {
        if (const auto& miner = mine->getMiners()[i]) {
            const std::string role = "slot " + std::to_string(i + 1);
            minerLine(out, role.c_str(), *miner);
        }
    }
    return out.str();
}

std::string bagLine() {
    BagInfo* bag = Models::bag;
    if (!bag) return "";
    std::ostringstream out;
    int kinds = 0;
    std::ostringstream items;
    for (const ExhibitionInfo& prop : bag->getProps()) {
        if (prop.getCount() <= 0) continue;
        items << (kinds ? ", " : " (") << prop.getId();
        const std::string name = prop.getName();
        if (!name.empty()) items << " \"" << name << "\"";
        items << " x" << prop.getCount();
        ++kinds;
    }
    out << "bag: " << kinds << (kinds == 1 ? " item" : " items") << items.str() << (kinds ? ")" : "") << "\n";
    return out.str();
}

std::vector<Overlay> tapTakingOverlays() {
    std::vector<Overlay> out;
    if (UserMainUIView* ui = mainUI(); ui && ui->isVisible() && ui->getMenuVisible())
        out.push_back({"main menu", false});
    if (WaitingBox* waiting = WaitingBox::m_sInstance; waiting && waiting->parent() && waiting->isVisible())
        out.push_back({"waiting", true});
    return out;
}

std::string overlayHolding(const engine::Node* node) {
    UserMainUIView* ui = mainUI();
    engine::Node* menu = ui ? ui->group("centre") : nullptr;
    for (const engine::Node* n = node; n; n = n->parent()) {
        if (menu && n == menu) return "the main menu";
        if (WaitingBox::m_sInstance && n == WaitingBox::m_sInstance) return "the waiting overlay";
    }
    return "";
}

}  // namespace host
