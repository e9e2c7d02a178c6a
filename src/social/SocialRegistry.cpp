/*
 * Connects the ports that lower folders call to the social, mall and achievement controllers.
 * registerSocial installs one small adapter per port and registers how the social model is made
 * from a save. The adapters hold no state: each call looks up the current controller or model
 * again, so they need no renewal when a logout deletes those objects and the restart creates
 * others. While the looked-up pointer is null a request is dropped, and the friends count reads 0.
 */
#include "social/SocialRegistry.h"

#include <memory>

#include "commerce/MallController.h"
#include "commerce/PayLog.h"
#include "framework/Controllers.h"
#include "mining/MiningController.h"
#include "mining/MiningServices.h"
#include "player/MainUiActions.h"
#include "player/Models.h"
#include "player/PlayerSocial.h"
#include "player/views/FriendCount.h"
#include "progress/AchievementController.h"
#include "social/SocialController.h"
#include "social/SocialInfo.h"
#include "tower/TowerSession.h"
#include "tower/views/FriendFloorTaps.h"

namespace {

class SocialFriendCount final : public FriendCount {
public:
    // 0 stands for no loaded model; a new SocialInfo already counts 1.
    int friendsCount() const override { return Models::social ? Models::social->getFriendsCount() : 0; }
};

class SocialFriendFloorTaps final : public FriendFloorTaps {
public:
    void clickFriendFloor(FloorInfoBase* floor) override {
        if (Controllers::social) Controllers::social->clickFriendFloor(floor);
    }
};

class SocialPayLog final : public PayLog {
public:
    // The amount held goes out as the log's diamonds and the amount granted as its gained
    // diamonds. The casts are there because the port counts in long long and uploadPayLog takes
    // long.
    void purchaseGranted(const IAPPointCfg& point, long long held, long long granted) override {
        if (Controllers::social)
            Controllers::social->uploadPayLog(point, static_cast<long>(held), static_cast<long>(granted));
    }
};

// Without a social controller these calls return without running their call-back, so a caller must
// not depend on it to continue.
class SocialMiningServices final : public MiningServices {
public:
    void getFriendsMiningSnapshot(const std::function<void()>& done) override {
        if (Controllers::social) Controllers::social->getFriendsMiningSnapshot(done);
    }
    void catchMiner(int uid, int expireSeconds, const std::function<void(UserSnapshotInfo*)>& caught) override {
        if (Controllers::social) Controllers::social->catchMiner(uid, expireSeconds, caught);
    }
    void releaseMiner(int uid, const std::function<void()>& released) override {
        if (Controllers::social) Controllers::social->releaseMiner(uid, released);
    }
};

// The own save only: a visited tower's floors are not the player's to send.
class SocialTowerSession final : public TowerSession {
public:
    void uploadSave() override {
        // The save text is built at the moment of the call. The upload is forced and shows no
        // waiting box, and the empty call-back means its result is not reported back to the tower.
        if (Controllers::social && !Models::isVisiting)
            Controllers::social->uploadSave(Models::getSaveStr(), true, false, {});
    }
};

class SocialForPlayer final : public PlayerSocial {
public:
    void logout() override {
        if (Controllers::social) Controllers::social->clickLogout();
    }
    // Takes the same path as the upload button, unlike the tower session above, which passes the
    // save text to the controller itself.
    void uploadSave() override {
        if (Controllers::social) Controllers::social->clickUploadSave();
    }
};

// The social library is the one that sees every subsystem the main UI's items open.
class MainUiHandlers final : public MainUiActions {
public:
    void openMall(int tab, int recharge) override {
        if (Controllers::mall) Controllers::mall->clickMall(tab, recharge);
    }
    void showNoviceGift() override {
        if (Controllers::mall) Controllers::mall->clickShowNoviceGift();
    }
    void showFriendList() override {
        if (Controllers::social) Controllers::social->clickShowFriendList();
    }
    void showAchievements() override {
        if (Controllers::achievement) Controllers::achievement->clickShowAchievement();
    }
    void showTasks(int group) override {
        if (Controllers::achievement) Controllers::achievement->clickShowTask(group);
    }
};

}  // namespace

void registerSocial() {
    // The member is null when the save has no "social" entry. initWithJson is then skipped, so the
    // model keeps its defaults and the friends cache on the device is not read.
    Models::registerMember<SocialInfo>("social", Models::social, [](const rapidjson::Value* member) {
        auto* social = new SocialInfo();
        if (member) social->initWithJson(*member);
        return social;
    });

    // Each port receives its adapter as a unique_ptr, so nothing here keeps a reference to one
    // after installing it.
    TowerSessionPort::install(std::make_unique<SocialTowerSession>());

    FriendFloorTapsPort::install(std::make_unique<SocialFriendFloorTaps>());

    MainUiActionsPort::install(std::make_unique<MainUiHandlers>());
    PlayerSocialPort::install(std::make_unique<SocialForPlayer>());
    FriendCountPort::install(std::make_unique<SocialFriendCount>());

    PayLogPort::install(std::make_unique<SocialPayLog>());

    MiningServicesPort::install(std::make_unique<SocialMiningServices>());
}
