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
    BoxViewBase* getMaterialBox() const { return _materialBox; }

    // What the subsystems above the player do for a payment or a reward; an empty link is a
    // subsystem not linked yet, and its step is skipped.
    struct Links {
        // MallController::showDiamondDefaultPurchaseView with the missing diamonds.
        std::function<void(long missing)> showRecharge;
        // AdsController::checkEnable and showAds for the doubled daily reward.
        std::function<bool(int point, bool withRate)> adsEnabled;
        std::function<void(int point, const std::function<void(int event)>& onEvent)> showAds;
        // DailyRewardBoxView::showRewardAnimation.
        std::function<void(BoxViewBase* box, const Callback& done)> showRewardAnimation;
        // AchievementController::getDecoration.
        std::function<void()> decorationsObtained;
    };
    static Links& links();

private:
    void onStartTimer();
    void closeMaterialBox();
    void claimDailyReward(BoxViewBase* box, int rate);
    void notice(int textId);

    int _startTimer = 0;
    BoxViewBase* _materialBox = nullptr;
    std::map<int, long> _materialShortfalls;
};
