#pragma once

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ControllerBase;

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
// logout, owns them and runs their initialisations one after the other. Most controller classes
// live in libraries above this one, so the game's registration fills the factory table; this
// file never includes their headers.
class Controllers {
public:
    // Creation order.
    enum Slot : int {
        ADS,
        SCENE,
        BUILDING,
        SAVE,
        SHOP,
        HOUSE,
        ELEVATOR,
        WAREHOUSE,
        VIP_ROOM,
        DECORATING,
        ACHIEVEMENT,
        USER,
        RESIDENT,
        UI,
        MALL,
        SOCIAL,
        GUIDE,
        MINING,
        SLOTS,
        BOX,
        STATS,
        COUNT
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

    // Makes one controller, stores a view of it in its typed member above and hands it over.
    using Factory = std::function<std::unique_ptr<ControllerBase>()>;

    // One factory per slot; an empty one is a controller that is not linked.
    static std::array<Factory, COUNT>& factories();
    // The scene and box controllers are the framework's own; their factories are filled here.
    static void fillFrameworkFactories();

    // Creates the 21 controllers and starts their chain. Refused while controllers exist.
    static void init();
    // Deletes the controllers in creation order and nulls every member; stops nothing itself.
    static void clear();

    static ControllerBase* get(Slot slot) { return bases()[slot].get(); }
    static const char* slotName(Slot slot);
    // The order in which the chain runs the initialisations.
    static const std::array<Slot, COUNT>& chainOrder();
    // The chain's results once it has ended (empty before), and whether it has.
    // Ends the game with status 1 for a data error that stopped a start-up step, logged with the
    // table file and member being read when the error came from loading the tables.
    static void endForDataError(const char* step, const std::exception& error);
    static bool isReady() { return _ready; }
    static const std::vector<int>& chainResults() { return _results; }

private:
    static void seriesDone(const std::vector<int>& results);
    static void clearTyped(Slot slot);
    static std::array<std::unique_ptr<ControllerBase>, COUNT>& bases();
    static bool _ready;
    static std::vector<int> _results;
};
