#pragma once

#include <functional>
#include <string>

#include "framework/ControllerBase.h"

class BoxViewBase;
class MinerInfo;
class UserSnapshotInfo;

// Turns the player's actions in and around the mining pit into operations of the mining models,
// the scene, box and user controllers and, for caught friends, the game server. Keeps no state.
class MiningController : public ControllerBase {
public:
    MiningController() = default;
    void init(const std::function<void(int)>& done) override;

    // Entering and leaving the pit.
    void clickEnterMining();
    void clickBackHome();
    void showAutoMining(BoxViewBase* box);

    // Stamina, manual and crazy mode.
    void clickPurchaseSinew();
    void showManualMining(BoxViewBase* box);
    void startManualMining(BoxViewBase* box);
    void clickEnterCrazy();
    void receiveManualRewards();
    void clickCancelManualScoop();

    // Taps on the field.
    void clickTunnel();
    void clickMiner(MinerInfo* miner);
    void onMinerMoveEnd(MinerInfo* miner);
    void onStageScrollFinish();

    // Miners and slots.
    void clickShowMiners();
    void clickCatchFriends();
    void clickCatchMiner(MinerInfo* miner);
    void clickReleaseMiner(MinerInfo* miner);
    void expandMinerCapacity();

    // Tools.
    void clickShowTools();
    void clickUpgradeTool(int id);

    void clickStartScoop() {}
    void clickShowBag() {}

    // What the scene runs once its resources are in: a fresh field dug by every caught miner.
    static void startAutoMining();

private:
    // Static: the boxes, payments and scene loads call back later, when this controller may be
    // gone (a logout), so nothing here holds on to it.
    static void confirm(int textId, const std::function<void()>& ok);
    static void confirmText(const std::string& text, const std::function<void()>& ok);
    static void notice(int textId);
    static void payDiamonds(long count, const std::function<void()>& paid);
    static void showBox(int type);
};
