#include "player/UserController.h"

#include "config/AchievementCfg.h"
#include "engine/Log.h"
#include "framework/TimerManager.h"

std::function<bool(const RewardCfg&)>& UserController::grant()
{
    static std::function<bool(const RewardCfg&)> fn;
    return fn;
}

UserController::~UserController()
{
    if (_startTimer) TimerManager::getInstance()->stop(_startTimer);
}

void UserController::init(const std::function<void(int)>& done)
{
    done(0);
    _startTimer = TimerManager::getInstance()->alloc([this](void*) { onStartTimer(); }, 1.0f, 1.0f, 1);
}

void UserController::onStartTimer()
{
    _startTimer = 0;
}

void UserController::receiveReward(const std::vector<RewardCfg*>& rewards)
{
    for (const RewardCfg* reward : rewards) {
        if (!reward) continue;
        if (!grant() || !grant()(*reward))
            engine::logTag(engine::LogLevel::Warn, "user", "reward type %d id %lld x%lld not granted: no player model",
                           reward->type, static_cast<long long>(reward->cfgid), static_cast<long long>(reward->count));
    }
}
