#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/ControllerBase.h"

class BoxViewBase;
class DecorateCfg;
class ResidentInfo;
class RewardCfg;

// The player's own controller: the one path by which every feature pays or is paid, rewards,
// the daily reward and the profile boxes.
class UserController : public ControllerBase {
public:
    using Callback = std::function<void()>;

    UserController() = default;
    ~UserController() override;
    // Ready at once; then a one-shot timer a second later offers the daily reward when due.
    void init(const std::function<void(int)>& done) override;

    // Pays (sign -1) or grants (sign +1); the call-back runs only once everything is applied.
    void updateResourceCount(const Callback& callback, int id, long count, int sign);
    void updateResourceCount(const Callback& callback, const std::map<int, long>& changes, int sign);
    // The same for an action that may find its target gone by the time it is paid (an offer
    // stays open while the game goes on): when applied answers false, everything the payment
    // took, diamonds of an exchange included, is given back through this path.
    using Applied = std::function<bool()>;
    void payOrGiveBack(const Applied& applied, const std::map<int, long>& changes, int sign);
    // Prices a shortfall in diamonds and offers it in the missing-materials box.
    // alsoTaken: diamonds the payment itself takes, which the player must hold as well.
    void finishActionWithDiamond(const Callback& apply, const std::map<int, long>& missing, long alsoTaken = 0);
    // The diamonds asked for a shortfall; -1 when some entry has no price.
    static long priceShortfall(const std::map<int, long>& missing, int* unpriced = nullptr);

    void receiveReward(const std::vector<RewardCfg*>& rewards);
    void receiveRewardWithRate(const std::vector<RewardCfg*>& rewards, int rate);

    void clickDailyReward();
    void receiveDailyReward(BoxViewBase* box, bool doubled);

    void clickUserInfo();
    void clickChangeDecoration();
    void clickChangeProfile(BoxViewBase* box);
    void clickSaveDecoration(BoxViewBase* box, const std::map<int, DecorateCfg*>& decorations);
    void clickChangeProfile(BoxViewBase* box, const std::string& name, ResidentInfo* resident);

    int getStartTimer() const { return _startTimer; }
    // The open missing-materials offer, null once it has closed.
    BoxViewBase* getMaterialBox() const;

private:
    // What a payment takes from the player and the bag, and what the player lacks.
    struct Plan {
        std::map<int, long> shortfalls;
        std::map<int, long> bagChanges;
        std::map<int, long> userChanges;
        long diamondsTaken() const;
    };
    static Applied always(const Callback& callback);
    static Plan plan(const std::map<int, long>& changes, int sign);
    // exchanged: the diamonds an accepted offer took for the shortfall.
    void applyPlan(const Plan& p, const Applied& applied, long exchanged);
    // Takes the price in diamonds and applies, or opens the recharge prompt when they are short.
    void exchangeAndApply(long price, long alsoTaken, const Callback& apply);
    void openMaterialBox(const std::map<int, long>& missing, long price, const Callback& accepted);
    void onStartTimer();
    void closeMaterialBox();
    void claimDailyReward(int boxId, int rate);
    void notice(int textId);

    int _startTimer = 0;
    int _materialBox = 0;
    std::map<int, long> _materialShortfalls;
};
