/*
 * Turns the player's taps in the pit into calls on the mining model, with the checks,
 * confirmations, payments and service requests that must come first. Most actions run in two
 * halves: the first checks the model and asks, and the second runs in a callback once the answer,
 * payment or scene is there. Since the model may have changed in between, callbacks fetch
 * Models::mining again and do nothing if it is gone. Scene changes back to automatic mining share
 * startAutoMining as their callback.
 */
#include "mining/MiningController.h"

#include <string>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/SceneController.h"
#include "framework/TextFormat.h"
#include "framework/Tutorial.h"
#include "mining/ListAt.h"
#include "mining/MiningInfo.h"
#include "mining/MiningServices.h"
#include "mining/MiningToolkitInfo.h"
#include "player/Models.h"
#include "player/UserController.h"

namespace {

std::string infoText(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }

// The slot miner of that uid now, if it is still caught.
MinerInfo* slotMiner(MiningInfo* mining, int uid) {
    if (!mining) return nullptr;
    // An entry may be null, so it is tested before its uid is read.
    for (auto& m : mining->getMiners())
        if (m && m->uid == uid) return m.get();
    return nullptr;
}

// Expects a model, and in manual mode at least one working miner, because front() on an empty list
// is undefined. The first working miner is the one the player steers.
bool isManualReady(MiningInfo* mining) {
    if (!mining->getIsManualScoop()) return false;
    MinerInfo* miner = mining->getWorkingMiners().front();
    return miner->getScoopState() != MinerScoopState_Auto && miner->getWorkState() == MinerWorkState_Ready;
}

}  // namespace

void MiningController::init(const std::function<void(int)>& done) {
    // The result of the base initialisation is dropped: done receives 0 whatever it was.
    ControllerBase::init([done](int) { done(0); });
}

// ok is captured by copy, as it runs only when the player confirms. Without a box controller
// nothing is asked and ok never runs.
void MiningController::confirmText(const std::string& text, const std::function<void()>& ok) {
    if (!Controllers::box) return;
    Controllers::box->showConfirmView(
        text,
        [ok](void*) {
        ok();
        return true;
        },
        {});
}

void MiningController::confirm(int textId, const std::function<void()>& ok) { confirmText(infoText(textId), ok); }

void MiningController::notice(int textId) {
    const std::string text = infoText(textId);
    if (Controllers::box) Controllers::box->showNoticeView(text, {});
}

// What was bought belongs in paid, which is handed on and not called here. Without a user
// controller there is neither a charge nor a delivery.
void MiningController::payDiamonds(long count, const std::function<void()>& paid) {
    if (Controllers::user) Controllers::user->updateResourceCount(paid, ResourceId_Diamond, count, -1);
}

void MiningController::showBox(int type) {
    if (Controllers::box) Controllers::box->showBox(static_cast<GameView::enum_BoxType>(type));
}

// Serves as the callback of a scene load, so it looks the model up itself. The old minerals go
// before the miners start, so that digging begins on a cleared field.
void MiningController::startAutoMining() {
    MiningInfo* mining = Models::mining;
    if (!mining) return;
    mining->destroyMinerals();
    mining->startAutoScoop();
}

// Entering and leaving the pit.

void MiningController::clickEnterMining() {
    if (!Models::mining) return;
    confirm(10059, [] {
        MiningInfo* mining = Models::mining;
        if (!mining) return;
        // The time away is settled before the field's timer starts and live mining begins.
        mining->updateOfflineRewards();
        mining->startTimer();
        if (Controllers::scene) Controllers::scene->loadMiningScene(&MiningController::startAutoMining);
        TutorialPort::get().checkGuide(nullptr);
    });
}

// The field's timer stops even if there is no scene controller to show the main scene.
void MiningController::clickBackHome() {
    if (Models::mining) Models::mining->stopTimer();
    if (Controllers::scene) Controllers::scene->loadMainScene({});
}

// Unlike clickEnterMining, this neither settles offline rewards nor starts the field's timer.
void MiningController::showAutoMining(BoxViewBase* box) {
    if (box && Controllers::box) Controllers::box->closeBox(box);
    if (Controllers::scene) Controllers::scene->loadMiningScene(&MiningController::startAutoMining);
}

// Stamina, manual and crazy mode.

void MiningController::clickPurchaseSinew() {
    // Captured by value, so the amount charged is the one shown in the question even if the
    // configuration changes meanwhile. The stamina rises only in the payment's callback.
    const int price = Configures::system ? Configures::system->miningManualSinewValueDiamond : 0;
    confirmText(formatText(infoText(10062), {price}), [price] {
        payDiamonds(price, [] {
            if (Models::mining) Models::mining->increaseSinew();
        });
    });
}

void MiningController::showManualMining(BoxViewBase* box) {
    MiningInfo* mining = Models::mining;
    if (!mining) return;
    // Checked before the box closes, so a refused player still has it open behind the notice.
    if (mining->getSinew() < 1) {
        notice(10061);
        return;
    }
    if (box && Controllers::box) Controllers::box->closeBox(box);
    if (!Controllers::scene) return;
    // This only prepares the field and shows the tip; digging starts later, through
    // startManualMining.
    Controllers::scene->loadMiningManualScene([] {
        MiningInfo* m = Models::mining;
        if (!m) return;
        m->destroyMinerals();
        m->prepareForManualScoop();
        TutorialPort::get().checkGuide(nullptr);
        showBox(GameView::BOX_MINING_MANUAL_TIP);
    });
}

void MiningController::startManualMining(BoxViewBase* box) {
    if (box && Controllers::box) Controllers::box->closeBox(box);
    if (Models::mining) Models::mining->startManualScoop();
}

void MiningController::clickEnterCrazy() {
    MiningInfo* mining = Models::mining;
    if (!mining || !mining->isAbleToEnterCrazy()) return;
    mining->startCrazyScoop();
    // Crazy mode lasts seconds and nothing else the player does meanwhile asks the tutorial, whose
    // crazy-mode sequence would otherwise start only if a sale happened to end in them.
    TutorialPort::get().checkGuide(nullptr);
}

// Credits the rewards and shows them before the model drops them. The list holds bare pointers
// into the model's own rewards, so clearing any earlier would leave them dangling.
void MiningController::receiveManualRewards() {
    MiningInfo* mining = Models::mining;
    if (!mining) return;
    std::vector<RewardCfg*> rewards;
    for (auto& r : mining->getManualRewards()) rewards.push_back(r.get());
    if (Controllers::user) Controllers::user->receiveReward(rewards);
    showBox(GameView::BOX_MINING_MANUAL_REWARD);
    mining->clearManualRewards();
}

// The rewards collected so far are cleared without being credited, unlike in receiveManualRewards.
void MiningController::clickCancelManualScoop() {
    confirm(10063, [] {
        MiningInfo* mining = Models::mining;
        if (!mining) return;
        mining->stopManualScoop();
        mining->clearManualRewards();
        if (Controllers::scene) Controllers::scene->loadMiningScene(&MiningController::startAutoMining);
    });
}

// Taps on the field.

void MiningController::clickTunnel() {
    MiningInfo* mining = Models::mining;
    if (mining && isManualReady(mining)) mining->getWorkingMiners().front()->startScoop();
}

void MiningController::clickMiner(MinerInfo* miner) {
    MiningInfo* mining = Models::mining;
    if (!mining || !miner) return;
    // In manual mode it does not matter which miner was tapped: the first working one digs.
    if (mining->getIsManualScoop()) {
        clickTunnel();
        return;
    }
    if (RewardCfg* reward = miner->getWaitingReward()) {
        // The miner owns the reward and setReceivedReward frees it, so the crediting has to come
        // first. A waiting reward also goes before waking.
        if (Controllers::user) Controllers::user->receiveReward({reward});
        miner->setReceivedReward();
    } else if (miner->getWorkState() == MinerWorkState_Sleep) {
        miner->wakeUp();
    }
}

// An automatic miner digs as soon as it arrives. The others wait for a tap, and setReady ignores
// the call unless the miner is flashing or scooping.
void MiningController::onMinerMoveEnd(MinerInfo* miner) {
    if (!miner) return;
    if (miner->getScoopState() == MinerScoopState_Auto) miner->startScoop();
    else miner->setReady();
}

void MiningController::onStageScrollFinish() {
    if (Models::mining) Models::mining->resumeScoop();
}

// Miners and slots.

void MiningController::clickShowMiners() {
    showBox(GameView::BOX_MANAGE_MINER);
    TutorialPort::get().checkGuide(nullptr);
}

// The box opens from the service's callback, so that the friends' snapshots are there to show, and
// only if the model still exists.
void MiningController::clickCatchFriends() {
    if (!Models::mining) return;
    auto open = [] {
        if (Models::mining) showBox(GameView::BOX_CATCH_FRIENDS);
    };
    MiningServicesPort::get().getFriendsMiningSnapshot(open);
}

void MiningController::clickCatchMiner(MinerInfo* miner) {
    MiningInfo* mining = Models::mining;
    if (!mining || !miner) return;
    if (!mining->isAbleToCatch()) {
        notice(10065);
        return;
    }
    // The default miner is no real player, so it is caught and released in the model alone,
    // without the service.
    if (miner->uid == MinerInfo::kDefaultMinerUid) {
        mining->catchMiner(*miner);
        return;
    }
    const int expire = Configures::system ? Configures::system->minerExpireTime : 0;
    MiningServicesPort::get().catchMiner(miner->uid, expire, [](UserSnapshotInfo* snapshot) {
        // A null snapshot means nobody was caught, and the slots stay as they are.
        if (snapshot && Models::mining) Models::mining->catchMiner(*snapshot);
    });
}

void MiningController::clickReleaseMiner(MinerInfo* miner) {
    MiningInfo* mining = Models::mining;
    if (!mining || !miner) return;
    if (miner->uid == MinerInfo::kDefaultMinerUid) {
        mining->releaseMiner(miner);
        return;
    }
    // The reply comes later: by then the miner may have expired, so it is looked up again.
    const int uid = miner->uid;
    MiningServicesPort::get().releaseMiner(uid, [uid] {
        // slotMiner returns null without a model, so a miner found here also proves that
        // Models::mining is set.
        if (MinerInfo* caught = slotMiner(Models::mining, uid)) Models::mining->releaseMiner(caught);
    });
}

// The limit is checked before any payment, and the cost is read before the capacity grows, so the
// price is that of the present step.
void MiningController::expandMinerCapacity() {
    MiningInfo* mining = Models::mining;
    if (!mining) return;
    if (!mining->isAbleToExpand()) {
        notice(10064);
        return;
    }
    payDiamonds(mining->getExpandCost(), [] {
        if (Models::mining) Models::mining->expandMinerCapacity();
    });
}

// Tools.

void MiningController::clickShowTools() { showBox(GameView::BOX_MINERAL_TOOL_UPGRADE); }

void MiningController::clickUpgradeTool(int id) {
    MiningToolInfo* tool = Models::miningToolkit ? Models::miningToolkit->getTool(id) : nullptr;
    if (!tool || !tool->isAbleToUpgrade()) return;
    const int level = tool->getLevel();
    // The current level is the index into the costs: a tool at level 2 pays the third entry. A
    // list too short for the level makes listAt throw before anything is charged.
    const long price = listAt(tool->getCfg()->cost, level);
    // Only the id is captured, and the tool is looked up again after the payment, so no pointer
    // has to outlast the wait.
    payDiamonds(price, [id] {
        MiningToolInfo* t = Models::miningToolkit ? Models::miningToolkit->getTool(id) : nullptr;
        if (t) t->upgrade();
    });
}
