/*
 * Builds the 21 controllers from a table of factories, owns them, and runs their init methods one
 * after another. The table must be filled before init, which adds the scene and box factories
 * where none is set, makes the controllers first and only then hands the steps to TaskPerformer.
 * seriesDone receives the results, marks the registry ready and starts the follow-up work.
 * Ownership sits in bases(); the typed static members are plain views of the same objects, and
 * clear must empty both before init is accepted again.
 */
#include "framework/Controllers.h"

#include "config/Configures.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "framework/BoxController.h"
#include "framework/ControllerBase.h"
#include "framework/GameLifecycle.h"
#include "framework/SceneController.h"
#include "framework/TaskPerformer.h"

#include <memory>

// These pointers own nothing: a slot's factory sets its pointer and clearTyped nulls it just
// before the object is destroyed. One whose slot has no linked factory stays null, so code that
// uses them has to test for that, as seriesDone does.
AdsController* Controllers::ads = nullptr;
SceneController* Controllers::scene = nullptr;
BuildingController* Controllers::building = nullptr;
SaveController* Controllers::save = nullptr;
ShopController* Controllers::shop = nullptr;
HouseController* Controllers::house = nullptr;
ElevatorController* Controllers::elevator = nullptr;
WarehouseController* Controllers::warehouse = nullptr;
VIPRoomController* Controllers::vipRoom = nullptr;
DecoratingController* Controllers::decorating = nullptr;
AchievementController* Controllers::achievement = nullptr;
UserController* Controllers::user = nullptr;
ResidentController* Controllers::resident = nullptr;
UIController* Controllers::ui = nullptr;
MallController* Controllers::mall = nullptr;
SocialController* Controllers::social = nullptr;
GuideController* Controllers::guide = nullptr;
MiningController* Controllers::mining = nullptr;
SlotsController* Controllers::slots = nullptr;
BoxController* Controllers::box = nullptr;
StatsController* Controllers::stats = nullptr;

// seriesDone sets this without looking at the codes in the results; init and clear reset it.
bool Controllers::_ready = false;
std::vector<int> Controllers::_results;

namespace {

// The typed members of slots whose classes this library knows; the others are stored by their
// own factories and only nulled here.
template <class T>
void clearMember(T*& member) {
    member = nullptr;
}

}  // namespace

// Never destroyed: a game still running at exit keeps its controllers, whose destructors would
// reach the engine's pools after those are gone.
std::array<std::unique_ptr<ControllerBase>, Controllers::COUNT>& Controllers::bases() {
    static auto* bases = new std::array<std::unique_ptr<ControllerBase>, COUNT>();
    return *bases;
}

std::array<Controllers::Factory, Controllers::COUNT>& Controllers::factories() {
    // A function-local static is built on the first call, so registrations that run during static
    // initialisation find the table ready.
    static std::array<Factory, COUNT> factories;
    return factories;
}

// A slot that is already filled is kept, so a factory registered before init takes the place of
// the framework's own.
void Controllers::fillFrameworkFactories() {
    auto& f = factories();
    if (!f[SCENE])
        f[SCENE] = []() -> std::unique_ptr<ControllerBase> {
            auto made = std::make_unique<SceneController>();
            scene = made.get();
            return made;
        };
    if (!f[BOX])
        f[BOX] = []() -> std::unique_ptr<ControllerBase> {
            auto made = std::make_unique<BoxController>();
            box = made.get();
            return made;
        };
}

const char* Controllers::slotName(Slot slot) {
    // The names follow the enum's order and must move with it: slot 8, VIP_ROOM, gives names[8],
    // "vipRoom". COUNT and anything else outside the range give "?".
    static const char* const names[COUNT] = {"ads",      "scene",     "building", "save",       "shop",        "house",
                                             "elevator", "warehouse", "vipRoom",  "decorating", "achievement", "user",
                                             "resident", "ui",        "mall",     "social",     "guide",       "mining",
                                             "slots",    "box",       "stats"};
    return slot >= 0 && slot < COUNT ? names[slot] : "?";
}

const std::array<Controllers::Slot, Controllers::COUNT>& Controllers::chainOrder() {
    // Each slot must appear once. A shorter list would still compile: the array's tail would be
    // zero, which is ADS, and that controller would be initialised again.
    static const std::array<Slot, COUNT> order = {
        RESIDENT, USER,  ACHIEVEMENT, DECORATING, VIP_ROOM, WAREHOUSE, ELEVATOR, HOUSE,    SHOP,  SLOTS, BOX,
        MINING,   SCENE, MALL,        SOCIAL,     SAVE,     GUIDE,     UI,       BUILDING, STATS, ADS};
    return order;
}

void Controllers::init() {
    // One remaining controller is enough to refuse, and the check runs before anything is changed,
    // so a refused call leaves the existing set as it was.
    for (const auto& existing : bases()) {
        if (existing) {
            engine::logTag(engine::LogLevel::Error, "controllers", "init refused: controllers exist");
            return;
        }
    }
    fillFrameworkFactories();
    _ready = false;
    _results.clear();
    for (int i = 0; i < COUNT; ++i) {
        const Factory& make = factories()[i];
        // A slot without a factory, or whose factory returns null, stays empty and is only logged
        // here; the chain stops when it reaches that slot.
        bases()[i] = make ? make() : std::unique_ptr<ControllerBase>();
        if (!bases()[i])
            engine::logTag(engine::LogLevel::Error, "controllers", "no %s controller is linked",
                           slotName(static_cast<Slot>(i)));
    }

    std::vector<TaskPerformer::Task> steps;
    for (Slot slot : chainOrder()) {
        ControllerBase* controller = bases()[slot].get();
        // The pointer and the slot are captured by value because the step runs after this loop has
        // ended.
        steps.push_back([controller, slot](const TaskPerformer::Done& done) {
            // A missing controller cannot report ready: the chain stops here, as on any failure.
            if (!controller) {
                engine::logTag(engine::LogLevel::Error, "controllers", "start-up stops at the missing %s controller",
                               slotName(slot));
                done(1);
                return;
            }
            // A step may report before it throws; the chain hears one report from it at most.
            auto reported = std::make_shared<bool>(false);
            // A controller may keep a copy of this callback and report later, so the flag is
            // shared by all copies. If a step reports 0 and then throws, the 1 from the catch
            // block is dropped.
            auto reportOnce = [done, reported](int code) {
                if (*reported) return;
                *reported = true;
                done(code);
            };
            // Only exceptions thrown during the init call itself are caught here; a report made
            // later runs outside this block.
            try {
                controller->init(reportOnce);
            } catch (const std::exception& e) {
                // Data the step needs is missing or wrong: the game cannot go on, and ends as for
                // unreadable tables instead of through terminate.
                endForDataError(slotName(slot), e);
                reportOnce(1);
            }
        });
    }
    TaskPerformer::getInstance()->series(steps, &Controllers::seriesDone);
}

void Controllers::endForDataError(const char* step, const std::exception& error) {
    const std::string& file = Configures::lastLoadingFile();
    const std::string& member = Configures::lastLoadingMember();
    if (file.empty()) {
        engine::logTag(engine::LogLevel::Error, "controllers", "start-up step %s stopped by a data error: %s", step,
                       error.what());
    } else {
        engine::logTag(engine::LogLevel::Error, "controllers",
                       "start-up step %s stopped: configuration tables not loaded (%s %s): %s", step, file.c_str(),
                       member.c_str(), error.what());
    }
    engine::Director::instance().end(1);
}

void Controllers::seriesDone(const std::vector<int>& results) {
    _results = results;
    _ready = true;
    // Compensation is asked for only with a social controller, and the SDK login only with a scene
    // controller, as either may be unlinked.
    if (social) GameLifecyclePort::get().compensate();
    if (scene) scene->loginThirdSdk();
}

void Controllers::clear() {
    for (int i = 0; i < COUNT; ++i) {
        // Out of the registry first, so a destructor that looks into it finds its own entry gone.
        std::unique_ptr<ControllerBase> base = std::move(bases()[i]);
        clearTyped(static_cast<Slot>(i));
        base.reset();
    }
    _ready = false;
    _results.clear();
}

void Controllers::clearTyped(Slot slot) {
    switch (slot) {
    case ADS: clearMember(ads); break;
    case SCENE: clearMember(scene); break;
    case BUILDING: clearMember(building); break;
    case SAVE: clearMember(save); break;
    case SHOP: clearMember(shop); break;
    case HOUSE: clearMember(house); break;
    case ELEVATOR: clearMember(elevator); break;
    case WAREHOUSE: clearMember(warehouse); break;
    case VIP_ROOM: clearMember(vipRoom); break;
    case DECORATING: clearMember(decorating); break;
    case ACHIEVEMENT: clearMember(achievement); break;
    case USER: clearMember(user); break;
    case RESIDENT: clearMember(resident); break;
    case UI: clearMember(ui); break;
    case MALL: clearMember(mall); break;
    case SOCIAL: clearMember(social); break;
    case GUIDE: clearMember(guide); break;
    case MINING: clearMember(mining); break;
    case SLOTS: clearMember(slots); break;
    case BOX: clearMember(box); break;
    case STATS: clearMember(stats); break;
    case COUNT: break;
    }
}
