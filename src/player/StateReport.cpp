/*
 * Builds a plain text snapshot of the loaded models in one pass over a string stream. The player
 * line comes first, then the tower summary, one line for each floor, and finally the text of the
 * registered parts. Nothing is cached, so each call reads the models afresh. Parts have to be
 * registered before the call that should show them.
 */
#include "player/StateReport.h"

#include <sstream>
#include <vector>

#include "config/GameIds.h"
#include "player/Models.h"
#include "player/PlayerStatus.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "tower/BuildingInfo.h"

namespace {

const char* kindName(FloorType type) {
    switch (type) {
    case FloorType_Shop: return "shop";
    case FloorType_House: return "house";
    case FloorType_Rough: return "rough";
    case FloorType_Decorating: return "decorating";
    case FloorType_Warehouse: return "warehouse";
    case FloorType_VIPRoom: return "vip room";
    }
    // Reached by a value without a case above, so a new floor type still prints.
    return "unknown";
}

const char* shopStateName(ShopState state) {
    switch (state) {
    case ShopState::Selling: return "selling";
    case ShopState::NoWorkers: return "no workers";
    case ShopState::Ready: return "ready";
    case ShopState::Finished: return "gold waiting";
    }
    return "?";
}

std::vector<StateReport::Part>& parts() {
    // Built on first use, so a part can be added even while other static objects are being
    // constructed.
    static std::vector<StateReport::Part> list;
    return list;
}

}  // namespace

std::string StateReport::describe() {
    std::ostringstream out;
    if (UserInfo* user = Models::user) {
        out << "player: uid " << user->getUId() << ", gold " << user->getResourceCount(ResourceId_Gold) << ", diamonds "
            << user->getResourceCount(ResourceId_Diamond) << ", goods " << user->getResourceCount(ResourceId_Goods)
            << ", sinew " << user->getResourceCount(ResourceId_Sinew) << ", tickets "
            << user->getResourceCount(ResourceId_SlotsTicket);
        for (auto& [id, count] : user->getResources()) {
            // Of the remaining resources only ids 1000 to 1999 are listed, both ends included.
            if (id >= 1000 && id <= 1999) out << ", stuff " << id << " x" << count.get();
        }
        if (ProfileInfo* profile = user->getProfile()) out << ", avatar \"" << profile->getName() << "\"";
        out << "\n";
    } else {
        out << "player: none\n";
    }
    BuildingInfo* building = Models::building;
    // A missing player still lets the tower print, but a missing tower ends the report here,
    // before the parts are called.
    if (!building) {
        out << "tower: none\n";
        return out.str();
    }
    out << "tower: " << building->getFloorCount() << " floors (shops " << building->getFloorCount(FloorType_Shop)
        << ", houses " << building->getFloorCount(FloorType_House) << ", rough "
        << building->getFloorCount(FloorType_Rough) << ", decorating " << building->getFloorCount(FloorType_Decorating)
        << "), stage " << building->getValidFloorCount() << ", next floor "
        << (building->getNextFloorPrice() ? building->getNextFloorPrice()->gold : 0) << " gold, basement "
        << (building->getBasementId() ? "open" : "closed") << "\n";
    for (FloorInfoBase* f : building->getFloorList()) {
        out << "  floor_" << f->getNumber() << ": " << kindName(f->getFloorType()) << " " << f->getFloorCfg()->id;
        if (!f->getIsActivated()) out << " (not activated)";
        // The object's class, not its floor type, picks the details; a floor of none of these
        // classes keeps just the common text. A shop with an order may read "floor_4: shop 12,
        // level 2, workers 3, selling (90 s left, 500 gold)".
        if (auto* d = dynamic_cast<DecoratingFloorInfo*>(f)) {
            out << " -> " << (d->getTargetFloorCfg() ? d->getTargetFloorCfg()->id : 0) << ", "
                << d->getDecorateLeftTime() << " s left";
        } else if (auto* shop = dynamic_cast<ShopInfo*>(f)) {
            out << ", level " << shop->getShopLevel() << ", workers " << shop->getWorkerCount() << ", "
                << shopStateName(shop->getState());
            if (OrderInfo* order = shop->getOrder()) {
                out << " (" << order->getSellLeftTime() << " s left, " << order->receiveGoldCount << " gold)";
            }
        } else if (auto* house = dynamic_cast<HouseInfo*>(f)) {
            out << ", beds " << house->getEmployerCount() << "/" << house->getBeds().size();
        } else if (auto* warehouse = dynamic_cast<WarehouseInfo*>(f)) {
            out << ", level " << (warehouse->getLevel() ? warehouse->getLevel()->id : 0);
        }
        out << "\n";
    }
    for (const Part& part : parts()) out << part();
    return out.str();
}

// Parts run in the order added and are never removed, so whatever one captures must stay valid for
// every later describe().
void StateReport::addPart(Part part) { parts().push_back(std::move(part)); }
