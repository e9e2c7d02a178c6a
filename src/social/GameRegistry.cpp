/*
 * Wires the game together before it starts: it fills the controller factories, installs the ports
 * and registers the tower scene. A factory both creates its controller and stores the pointer in
 * the matching Controllers member, through which the rest of the code reaches it. The lifecycle
 * and main UI adapters read those members at the moment of each call, so they can be installed
 * long before a controller exists. registerGame does its work once per process and ends by running
 * the registration of each subsystem.
 */
#include "social/GameRegistry.h"

#include <memory>

#include "commerce/CommerceRegistry.h"
#include "mining/MiningRegistry.h"
#include "netkit/NetkitRegistry.h"
#include "player/views/PlayerViewsRegistry.h"
#include "progress/ProgressRegistry.h"
#include "residents/views/ResidentViewsRegistry.h"
#include "social/SocialRegistry.h"
#include "social/views/SocialViewsRegistry.h"
#include "tower/boxes/TowerBoxesRegistry.h"

#include "commerce/AdsController.h"
#include "commerce/MallController.h"
#include "commerce/SlotsController.h"
#include "framework/Controllers.h"
#include "framework/GameLifecycle.h"
#include "framework/GameView.h"
#include "framework/MainUiItems.h"
#include "mining/MiningController.h"
#include "netkit/WeakClient.h"
#include "player/Models.h"
#include "player/SaveController.h"
#include "player/StatsController.h"
#include "player/UIController.h"
#include "player/TowerPorts.h"
#include "player/UserController.h"
#include "progress/AchievementController.h"
#include "progress/GuideController.h"
#include "progress/LocalReminders.h"
#include "residents/ResidentController.h"
#include "social/SocialController.h"
#include "tower/BuildingController.h"
#include "tower/DecoratingController.h"
#include "tower/ElevatorController.h"
#include "tower/HouseController.h"
#include "tower/ShopController.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/VIPRoomController.h"
#include "tower/WarehouseController.h"

namespace {

// Passes the back action on to the UI controller as a click on its back item; without that
// controller the action is dropped.
class UiControllerItems final : public MainUiItems {
public:
    void clickBack() override {
        if (Controllers::ui) Controllers::ui->clickItem(UIController::kBackItem);
    }
};

// Makes a factory that remembers where to publish its result. The lambda captures the Controllers
// member itself by reference, not its present value, so the member must outlive the factory. Every
// run overwrites it with the new controller, which is how a restart after a logout replaces the
// old pointers.
template <class T>
Controllers::Factory factory(T*& member) {
    return [&member]() -> std::unique_ptr<ControllerBase> {
        auto made = std::make_unique<T>();
        member = made.get();
        // The caller owns the controller; the member keeps only a plain pointer to it.
        return made;
    };
}

// The controllers' parts in the start-up, the background and the end, each while its controller
// exists.
class ControllersLifecycle final : public GameLifecycle {
public:
    // The callback receives ownership of the reward records, and grantCompensation deletes them
    // after granting.
    void compensate() override {
        if (Controllers::social)
            Controllers::social->getCompensate(
                [](std::vector<RewardCfg*>& rewards) { SocialController::grantCompensation(rewards); });
    }
    // The result is null while there is no social controller, so the caller has to check it.
    UserCenterListener* userCenterListener() override { return Controllers::social; }
    void saveDidEnterBackground() override {
        if (Controllers::save) Controllers::save->applicationDidEnterBackground();
    }
    void saveWillEnterForeground() override {
        if (Controllers::save) Controllers::save->applicationWillEnterForeground();
    }
    void saveBeforeExit() override {
        if (Controllers::save) Controllers::save->storeOwnDurably();
    }
    void incEnterGameCount() override {
        if (Controllers::stats) Controllers::stats->incEnterGameCount();
    }
    void buildReminders() override { LocalReminders::enterBackground(); }
    void initServerClient(const std::string& serverTable) override { WeakClient::getInstance()->init(serverTable); }
};

}  // namespace

void registerGame() {
    // The library's loader and the host may both ask; the box registry keeps first entries
    // only, so a second run would just be noise.
    static bool registered = false;
    if (registered) return;
    // Set before the work starts, so a nested call during registration returns at once.
    registered = true;
    // The framework's own factories are filled in first; an assignment below would replace one
    // under the same key.
    Controllers::fillFrameworkFactories();
    auto& f = Controllers::factories();
    f[Controllers::ADS] = factory(Controllers::ads);
    f[Controllers::BUILDING] = factory(Controllers::building);
    f[Controllers::SAVE] = factory(Controllers::save);
    f[Controllers::SHOP] = factory(Controllers::shop);
    f[Controllers::HOUSE] = factory(Controllers::house);
    f[Controllers::ELEVATOR] = factory(Controllers::elevator);
    f[Controllers::WAREHOUSE] = factory(Controllers::warehouse);
    f[Controllers::VIP_ROOM] = factory(Controllers::vipRoom);
    f[Controllers::DECORATING] = factory(Controllers::decorating);
    f[Controllers::ACHIEVEMENT] = factory(Controllers::achievement);
    f[Controllers::USER] = factory(Controllers::user);
    f[Controllers::RESIDENT] = factory(Controllers::resident);
    f[Controllers::UI] = factory(Controllers::ui);
    f[Controllers::MALL] = factory(Controllers::mall);
    f[Controllers::SOCIAL] = factory(Controllers::social);
    f[Controllers::GUIDE] = factory(Controllers::guide);
    f[Controllers::MINING] = factory(Controllers::mining);
    f[Controllers::SLOTS] = factory(Controllers::slots);
    f[Controllers::STATS] = factory(Controllers::stats);

    // Nothing is called on the adapter here; it looks up its controllers only when the lifecycle
    // reaches it.
    GameLifecyclePort::install(std::make_unique<ControllersLifecycle>());

    // Only the way to create the scene is registered; the scene itself is made when the lambda is
    // called.
    GameView::registerScene(GameView::SCENE_USER_BUILDING, [] { return UserBuildingSceneView::create(); });
    MainUiItemsPort::install(std::make_unique<UiControllerItems>());

    installTowerPorts();
    // Each subsystem installs its own ports, lowest first.
    registerTowerBoxes();
    registerResidentViews();
    registerPlayerViews();
    registerProgress();
    registerMining();
    registerCommerce();
    registerNetkit();
    registerSocial();
    registerSocialViews();
}
