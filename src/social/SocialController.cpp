#include "social/SocialController.h"

#include "config/AchievementCfg.h"
#include "config/CheckedMap.h"
#include "config/CommerceCfg.h"
#include "config/Configures.h"
#include "config/ResidentCfg.h"
#include "config/TowerCfg.h"
#include "engine/Log.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "kit/MobileQQCenter.h"
#include "engine/Scheduler.h"
#include "framework/NotificationManager.h"
#include "engine/Director.h"
#include "framework/TimerManager.h"
#include "framework/WaitingBox.h"
#include "netkit/ServerEnvelope.h"
#include "netkit/WeakClient.h"
#include "player/Models.h"
#include "player/UserController.h"

#include <exception>

void SocialController::init(const std::function<void(int)>& done)
{
    try {
        Configures::init();
    } catch (const std::exception& e) {
        // The tables are incomplete: the game cannot go on, so the chain stops here.
        engine::logTag(engine::LogLevel::Error, "social", "configuration tables not loaded (%s %s): %s",
                       Configures::lastLoadingFile().c_str(), Configures::lastLoadingMember().c_str(), e.what());
        engine::Director::instance().end(1);
        done(1);
        return;
    }
    if (MobileQQCenter::getInstance()->isSupport()) {
        // No platform of this game offers it; a login would hold the chain here.
        engine::logTag(engine::LogLevel::Warn, "social", "QQ login offered but not handled");
    }
    getGameView()->setNormalImgVisible(true);
    done(0);
}

namespace {

// The restart outlives every controller, so it is scheduled on a target of its own.
const char s_restartTarget = 0;

}  // namespace

void SocialController::clickLogout()
{
    if (WaitingBox* waiting = WaitingBox::m_sInstance)
        while (waiting->getCount() > 0) waiting->close();
    TimerManager::getInstance()->stopAll();
    TimerManager::getInstance()->removeTimer();
    NotificationManager::getInstance()->clearAll();
    WeakClient::getInstance()->reset();
    // The views go before the models and controllers they may still reach on their way out.
    GameView* view = getGameView();
    view->setNormalImgVisible(true);
    view->removeAllBox();
    view->removeCurScene();
    view->removeCurUIView();
    Models::clear();
    Controllers::clear();  // deletes this controller: nothing below may touch it
    engine::Scheduler::instance().scheduleOnce([](float) { restartAfterLogout(); },
                                               static_cast<const void*>(&s_restartTarget), kRestartDelay, kLogoutKey);
}

void SocialController::restartAfterLogout()
{
    engine::Scheduler::instance().unschedule(kLogoutKey, &s_restartTarget);
    TimerManager::getInstance()->init();
    GameView::getInstance()->setNormalImgVisible(false);
    try {
        Configures::initInfos();
    } catch (const std::exception& e) {
        engine::logTag(engine::LogLevel::Error, "social", "text table not loaded: %s", e.what());
    }
    Controllers::init();
}

void SocialController::getCompensate(const RewardsCallback& cb)
{
    rapidjson::Document members(rapidjson::kObjectType);
    WeakClient::getInstance()->send("compensate.getCompensate", members, [cb](int code, rapidjson::Document* reply) {
        if (code != ServerEnvelope::kOk || !reply || !reply->IsObject()) return;
        auto value = reply->FindMember("value");
        if (value == reply->MemberEnd() || !value->value.IsArray() || value->value.Empty()) return;
        std::vector<RewardCfg*> rewards;
        for (const auto& entry : value->value.GetArray()) {
            auto* reward = new RewardCfg();
            if (entry.IsObject()) {
                try {
                    reward->initWithJson(entry);
                } catch (const std::exception& e) {
                    engine::logTag(engine::LogLevel::Warn, "social", "compensation entry unreadable: %s", e.what());
                    reward->type = -1;
                }
            } else {
                reward->type = -1;
            }
            rewards.push_back(reward);
        }
        if (cb) cb(rewards);
        else
            for (RewardCfg* r : rewards) delete r;
        if (Controllers::box) {
            std::string text;
            try {
                text = cfgAt(Configures::infos, static_cast<InfoKey>(kCompensatedText));
            } catch (const std::out_of_range&) {
                engine::logTag(engine::LogLevel::Error, "social", "text %d missing", kCompensatedText);
            }
            Controllers::box->showNoticeView(text, [](void*) { return true; });
        }
    });
}

namespace {

bool knownResource(long long id)
{
    switch (id) {
    case 2001:
    case 3001:
    case 4001:
    case 5001:
    case 6001: return true;
    default: break;
    }
    if (id >= 1000 && id <= 1999) return Configures::stuffs && Configures::stuffs->count(static_cast<int>(id));
    // Any other id is a bag prop.
    return (Configures::prop && Configures::prop->count(static_cast<int>(id))) ||
           (Configures::items && Configures::items->count(static_cast<int>(id)));
}

}  // namespace

bool SocialController::isGrantable(const RewardCfg& reward)
{
    const char* why = nullptr;
    if (reward.type != 0 && reward.type != 2 && reward.type != 3 && reward.type != 4) why = "unknown type";
    else if (reward.count <= 0 || reward.count > kMaxRewardCount) why = "count out of range";
    else if (reward.type == 0 || reward.type == 4) {
        if (!knownResource(reward.cfgid)) why = "unknown resource";
    } else if (reward.type == 2) {
        if (!Configures::residents || !Configures::residents->count(static_cast<int>(reward.cfgid))) why = "unknown resident";
    } else {
        const auto& ids = reward.decorationMap();
        if (ids.empty()) why = "no decorations";
        for (const auto& [id, n] : ids) {
            (void)n;
            if (!Configures::fasciaDecorates || !Configures::fasciaDecorates->count(id)) why = "unknown decoration";
        }
    }
    if (why)
        engine::logTag(engine::LogLevel::Warn, "social", "compensation skipped (%s): type %d id %lld x%lld", why,
                       reward.type, static_cast<long long>(reward.cfgid), static_cast<long long>(reward.count));
    return why == nullptr;
}

std::vector<RewardCfg*> SocialController::grantableOf(const std::vector<RewardCfg*>& rewards)
{
    std::vector<RewardCfg*> good;
    for (RewardCfg* reward : rewards)
        if (reward && isGrantable(*reward)) good.push_back(reward);
    return good;
}

void SocialController::grantCompensation(std::vector<RewardCfg*>& rewards)
{
    const std::vector<RewardCfg*> good = grantableOf(rewards);
    if (Controllers::user && !good.empty()) Controllers::user->receiveReward(good);
    for (RewardCfg* reward : rewards) delete reward;
    rewards.clear();
}
