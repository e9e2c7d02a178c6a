#include "player/Models.h"

#include <exception>
#include <memory>

#include "config/CheckedMap.h"
#include "engine/Log.h"
#include "framework/Controllers.h"
#include "player/SaveController.h"
#include "player/UserController.h"
#include "tower/BuildingController.h"
#include "player/BagInfo.h"
#include "player/ItemsInfo.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"
#include "tower/BuildingInfo.h"

void Models::linkTower() {
    TowerLinks::resourceCount = [](int id) -> long { return Models::user ? Models::user->getResourceCount(id) : 0; };
    TowerLinks::decorationAddition = [](int kind) -> int {
        ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
        return profile ? profile->getDecorationAddition(kind) : 0;
    };
    TowerLinks::itemAddition = [](int kind) -> int {
        return Models::items ? Models::items->getAddition(static_cast<ItemAdditionType>(kind)) : 0;
    };
    TowerLinks::exhibitionIncome = [](int propId, int level) -> int { return ExhibitionInfo::getIncome(propId, level); };
    TowerLinks::registeredResident = [](int cfgId) -> ResidentInfo* {
        if (!Models::hr) throw std::out_of_range(kCfgKeyNotFound);
        return Models::hr->getResident(cfgId);
    };
    TowerLinks::profile = []() -> ResidentInfo* { return Models::user ? Models::user->getProfile() : nullptr; };

    auto& building = BuildingController::links();
    building.pay = [](const BuildingController::Callback& paid, const std::map<int, long>& price, int sign) {
        if (Controllers::user) Controllers::user->updateResourceCount(paid, price, sign);
    };
    building.hasNoviceAddition = [] { return Models::items && Models::items->getIsHaveNoviceAddition(); };
    building.removeNoviceAddition = [] {
        if (Models::items) Models::items->removeNoviceAddition();
    };

    auto& save = SaveController::links();
    if (!save.buildModels) save.buildModels = [](const rapidjson::Document& doc) { return Models::init(doc); };
    if (!save.hasModels) save.hasModels = [] { return Models::user != nullptr && Models::building != nullptr; };
}

bool Models::init(const rapidjson::Value& document) {
    if (!document.IsObject()) return false;
    auto member = [&](const char* name) -> const rapidjson::Value* {
        auto it = document.FindMember(name);
        return it == document.MemberEnd() ? nullptr : &it->value;
    };
    // The floors look residents up in the register and the player reads the tower, so the new
    // models are read in that order, and swapped in only when all of them could be read.
    BuildingInfo* oldBuilding = building;
    HumanResourceInfo* oldHr = hr;
    auto newHr = std::make_unique<HumanResourceInfo>();
    auto newBag = std::make_unique<BagInfo>();
    auto newItems = std::make_unique<ItemsInfo>();
    auto newBuilding = std::make_unique<BuildingInfo>();
    auto newUser = std::make_unique<UserInfo>();
    try {
        if (auto* v = member("hr")) newHr->initWithJson(*v);
        hr = newHr.get();
        building = newBuilding.get();
        if (auto* v = member("building")) newBuilding->initWithJson(*v);
        if (auto* v = member("bag")) newBag->initWithJson(*v);
        if (auto* v = member("items")) newItems->initWithJson(*v);
        if (auto* v = member("user")) newUser->initWithJson(*v);
    } catch (const std::exception& e) {
        engine::logTag(engine::LogLevel::Error, "models", "save not read: %s", e.what());
        hr = oldHr;
        building = oldBuilding;
        return false;
    }
    hr = oldHr;
    building = oldBuilding;
    clear();
    hr = newHr.release();
    bag = newBag.release();
    items = newItems.release();
    building = newBuilding.release();
    user = newUser.release();
    // Every floor of the old tower is gone.
    if (Controllers::building) Controllers::building->clearRememberedFloors();
    return true;
}

namespace {
// Whoever links the registry links the tower to it.
const bool linked = (Models::linkTower(), true);
}  // namespace

void Models::clear() {
    (void)linked;
    if (Controllers::building) Controllers::building->clearRememberedFloors();
    // Floors point into the register, so the tower goes first.
    delete building;
    building = nullptr;
    delete user;
    user = nullptr;
    delete bag;
    bag = nullptr;
    delete hr;
    hr = nullptr;
    delete items;
    items = nullptr;
}
