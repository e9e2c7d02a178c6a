#pragma once

#include <array>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class ControllerBase;
class UserCenterListener;

class AdsController;
class SceneController;
class BuildingController;
class SaveController;
class ShopController;
class HouseController;
class ElevatorController;
class WarehouseController;
class VIPRoomController;
class DecoratingController;
class AchievementController;
class UserController;
class ResidentController;
class UIController;
class MallController;
class SocialController;
class GuideController;
class MiningController;
class SlotsController;
class BoxController;
class StatsController;

// The registry of the 21 controllers. It creates them when the splash ends and after every
// logout and runs their initialisations one after the other. Most controller classes live in
// libraries above this one, so those libraries fill the factory table and the links below at
// boot; this file never includes their headers.
class Controllers {
public:
    // Creation order.
    enum Slot : int {
        ADS, SCENE, BUILDING, SAVE, SHOP, HOUSE, ELEVATOR, WAREHOUSE, VIP_ROOM, DECORATING, ACHIEVEMENT,
        USER, RESIDENT, UI, MALL, SOCIAL, GUIDE, MINING, SLOTS, BOX, STATS, COUNT
    };

    static AdsController* ads;
    static SceneController* scene;
    static BuildingController* building;
    static SaveController* save;
    static ShopController* shop;
    static HouseController* house;
    static ElevatorController* elevator;
    static WarehouseController* warehouse;
    static VIPRoomController* vipRoom;
    static DecoratingController* decorating;
    static AchievementController* achievement;
    static UserController* user;
    static ResidentController* resident;
    static UIController* ui;
    static MallController* mall;
    static SocialController* social;
    static GuideController* guide;
    static MiningController* mining;
    static SlotsController* slots;
    static BoxController* box;
    static StatsController* stats;

    // Makes one controller, stores it in its typed member above and hands back its base.
    using Factory = std::function<ControllerBase*()>;

    // What the libraries above the framework plug in. An empty link is a subsystem that is not
    // linked; its call is skipped.
    struct Links {
        std::array<Factory, COUNT> factories;
        // Asks the game server for compensation and grants what it answers.
        std::function<void()> compensate;
        // The social controller's login listener, or null while it does not exist.
        std::function<UserCenterListener*()> userCenterListener;
        // The save and statistics controllers' parts of the background and foreground steps.
        std::function<void()> saveDidEnterBackground;
        std::function<void()> saveWillEnterForeground;
        // The save's part of the end that the Java side asks for ("exit").
        std::function<void()> saveBeforeExit;
        std::function<void()> incEnterGameCount;
        // The day's local reminders, built on entering the background (the tutorial and reminders
        // subsystem); nothing while it is not linked or has no player to remind.
        std::function<void()> buildReminders;
        // WeakClient::init for the scene controller's start-up step.
        std::function<void(const std::string& serverTable)> initServerClient;
    };
    static Links& links();
    // The scene and box controllers are the framework's own; their factories are filled here.
    static void fillFrameworkFactories();

    // Creates the 21 controllers and starts their chain. Refused while controllers exist.
    static void init();
    // Deletes the controllers in creation order and nulls every member; stops nothing itself.
    static void clear();

    static ControllerBase* get(Slot slot) { return bases_[slot]; }
    static const char* slotName(Slot slot);
    // The order in which the chain runs the initialisations.
    static const std::array<Slot, COUNT>& chainOrder();
    // The chain's results once it has ended (empty before), and whether it has.
    // Ends the game with status 1 for a data error that stopped a start-up step, logged with the
    // table file and member being read when the error came from loading the tables.
    static void endForDataError(const char* step, const std::exception& error);
    static bool isReady() { return ready_; }
    static const std::vector<int>& chainResults() { return results_; }

private:
    static void seriesDone(const std::vector<int>& results);
    static void setTyped(Slot slot, ControllerBase* base);
    static std::array<ControllerBase*, COUNT> bases_;
    static bool ready_;
    static std::vector<int> results_;
};
