#include "tower/DecoratingController.h"

#include <cstdint>

#include "framework/NotificationManager.h"
#include "framework/ViewLinks.h"
#include "tower/ControllerHelpers.h"
#include "tower/ControllerLinks.h"

namespace {

constexpr int kTextConfirmDecorate = 10003;
constexpr int kTextOneAtATime = 10033;
constexpr int kAdsAfterDecorate = 201;
constexpr int kAdsMinFloors = 9;
// Designs sold in the mall.
constexpr int kDecorateTypeMall = DecorateFloorType_Specialty;

bool isBuildable(const BuildableFloorInfo* design) {
    BuildingInfo* building = TowerLinks::building;
    if (!building || !design) return false;
    for (const auto& [type, list] : building->getBuildableFloors()) {
        for (const BuildableFloorInfo* entry : list) {
            if (entry == design) return true;
        }
    }
    // A speciality design is the mall's, offered while it is not in the tower.
    if (auto& mall = ControllerLinks::get().specialtyDesigns) {
        for (const BuildableFloorInfo* entry : mall()) {
            if (entry == design) return true;
        }
    }
    return false;
}

}  // namespace

DecoratingController::~DecoratingController() {
    NotificationManager::getInstance()->removeObserverAll(this);
    BuildingController::links().clickRough = nullptr;
}

void DecoratingController::init(const std::function<void(int)>& done) {
    BuildingController::links().clickRough = [this](RoughInfo* rough) { clickRough(rough); };
    watchRemovals();
    done(0);
}

void DecoratingController::watchRemovals() {
    auto* impl = NotificationManager::getInstance()->getImpl(BuildingStatus_DecorateStarted);
    impl->removeObserver(this);
    for (BuildingStatus code : {BuildingStatus_DecorateStarted, BuildingStatus_Redecorated}) {
        impl->addObserver(
            code,
            [this](const BuildingStatus&, void*, void* data) {
                auto* pair = static_cast<FloorPair*>(data);
                if (pair && pair->first == _rough) _rough = nullptr;
            },
            this, nullptr, PRIORITY_NORMAL);
    }
}

RoughInfo* DecoratingController::getRough() const {
    if (_tower != TowerLinks::building) return nullptr;
    return towerctl::inTower(_rough) ? dynamic_cast<RoughInfo*>(static_cast<FloorInfoBase*>(_rough)) : nullptr;
}

void DecoratingController::clickRough(RoughInfo* rough) {
    _rough = rough;
    _tower = TowerLinks::building;
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_DECORATING_TYPE);
}

void DecoratingController::clickSelectDecorateType(BoxViewBase* box, DecorateFloorType type) {
    towerctl::closeBox(box);
    if (type == kDecorateTypeMall) {
        if (auto& refresh = ControllerLinks::get().initMallLists) refresh();
    }
    if (Controllers::box) {
        Controllers::box->showBox(GameView::BOX_DECORATING, reinterpret_cast<void*>(static_cast<std::intptr_t>(type)));
    }
}

void DecoratingController::clickDecorateRoughFloor(BoxViewBase* box, BuildableFloorInfo* design) {
    BuildingInfo* building = TowerLinks::building;
    if (!building || !design) return;
    if (building->getIsDecoratingFloor()) {
        towerctl::notice(kTextOneAtATime);
        return;
    }
    if (!design->unlocked) return;
    if (!getRough()) return;
    towerctl::confirm(kTextConfirmDecorate, [this, box, design] {
        // The pointer is read only while the design is still in the tower's lists.
        if (!isBuildable(design)) return;
        const std::map<int, long> price{{design->cfg->cost_type, static_cast<long>(design->cfg->cost_num)}};
        towerctl::payFor([this, box, design] { return decorate(box, design); }, price);
    });
}

bool DecoratingController::decorate(BoxViewBase* box, BuildableFloorInfo* design) {
    towerctl::closeBox(box);
    BuildingInfo* building = TowerLinks::building;
    RoughInfo* rough = getRough();
    // The tower may have changed while the payment was offered.
    if (!building || !rough || !isBuildable(design) || building->getIsDecoratingFloor()) return false;
    DecoratingFloorInfo* floor = building->decorateRough(rough, design);
    _rough = nullptr;
    auto& links = ControllerLinks::get();
    if (links.decorateFloor) links.decorateFloor(floor);
    ViewLinks::runCheckGuide(nullptr);
    if (building->getFloorCount() >= kAdsMinFloors && links.adsEnabled && links.showAds &&
        links.adsEnabled(kAdsAfterDecorate, true)) {
        links.showAds(kAdsAfterDecorate, [](int) {});
    }
    return true;
}
