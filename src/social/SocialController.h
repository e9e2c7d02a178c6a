#pragma once

#include <functional>
#include <vector>

#include "framework/ControllerBase.h"
#include "kit/MobileQQCenter.h"
#include "kit/UserCenter.h"

class RewardCfg;

// The game's accounts and its requests to the game server.
class SocialController : public ControllerBase, public UserCenterListener, public MobileQQCenterListener {
public:
    using RewardsCallback = std::function<void(std::vector<RewardCfg*>& rewards)>;

    static constexpr int kCompensatedText = 10056;
    // More of one thing than any reward of the game gives: a reply asking for it is refused.
    static constexpr long long kMaxRewardCount = 100000000LL;

    SocialController() = default;
    ~SocialController() override = default;

    // Loads every configuration table; the QQ login is never offered here, so it is ready at once.
    void init(const std::function<void(int)>& done) override;

    static constexpr const char* kLogoutKey = "SocialController::clickLogout";
    static constexpr float kRestartDelay = 0.3f;

    // Logs out: stops every timer and observer, resets the server client, closes the views,
    // deletes the models and the controllers (this one among them), and 0.3 s later starts the
    // timer service, the text table and the controller chain again.
    void clickLogout();
    // The restart's own step, also run directly by tests.
    static void restartAfterLogout();

    // Asks the game server for compensation; cb gets the rewards (and owns them) only when the
    // answer holds at least one, and the notice 10056 follows.
    void getCompensate(const RewardsCallback& cb);

    // A reward from the server may be granted: a known type, a count in range, an id its table
    // knows. The reason is logged when it is not.
    static bool isGrantable(const RewardCfg& reward);
    // The rewards of the list that may be granted, in order.
    static std::vector<RewardCfg*> grantableOf(const std::vector<RewardCfg*>& rewards);
    // Grants the good rewards, skips the bad, and deletes all of them.
    static void grantCompensation(std::vector<RewardCfg*>& rewards);
};
