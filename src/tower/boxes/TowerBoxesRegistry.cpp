/*
 * Fills BoxRegistry with a creator for each of the tower's dialog boxes, keyed by GameView id, so
 * that code opening a box needs only the id and not the class. Boxes that depend on a floor, a
 * shop or a text also get a second function. It casts the created box back to its own class, takes
 * the expected alternative out of BoxArgs and passes the values to that class's showBox overload.
 */
#include "tower/boxes/TowerBoxesRegistry.h"

#include "framework/BoxArgs.h"
#include "framework/GameView.h"
#include "tower/boxes/DecoratingBoxes.h"
#include "tower/boxes/ElevatorBoxes.h"
#include "tower/boxes/HouseBoxView.h"
#include "tower/boxes/ShopBoxView.h"
#include "tower/boxes/ShopUpgradeBoxes.h"
#include "tower/boxes/VIPRoomWarehouseBoxes.h"

void registerTowerBoxes() {
    // Registered with a creator alone, since no values from BoxArgs have to reach this box.
    BoxRegistry::add(GameView::BOX_DECORATING_TYPE, [] { return DecoratingTypeBoxView::create(); });
    BoxRegistry::add(
        GameView::BOX_DECORATING, [] { return DecoratingBoxView::create(); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* view = dynamic_cast<DecoratingBoxView*>(box);
        // get_if yields null when args holds another alternative, so a call with the wrong kind of
        // arguments shows nothing here instead of throwing.
        const auto* type = std::get_if<box_args::DecorateType>(&args);
        if (view && type) view->showBox(static_cast<DecorateFloorType>(type->type));
        });
    BoxRegistry::add(GameView::BOX_ELEVATOR_UPGRADE, [] { return ElevatorUpgradeBox::create(); });
    BoxRegistry::add(GameView::BOX_CONFIRM_ELEVATOR_EFFECT, [] { return ConfirmElevatorEffectBoxView::create(); });
    BoxRegistry::add(
        GameView::BOX_SHOP, [] { return ShopBoxView::create(); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* view = dynamic_cast<ShopBoxView*>(box);
        const auto* a = std::get_if<box_args::Floor>(&args);
        if (view && a) view->showBox(a->floorUid);
        });
    BoxRegistry::add(
        GameView::BOX_SHOP_UPGRADE, [] { return ShopUpgradeBoxView::create(); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* view = dynamic_cast<ShopUpgradeBoxView*>(box);
        const auto* a = std::get_if<box_args::Floor>(&args);
        if (view && a) view->showBox(a->floorUid);
        });
    BoxRegistry::add(
        GameView::BOX_COOPERATE_SHOP, [] { return CooperateShopBox::create(); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* view = dynamic_cast<CooperateShopBox*>(box);
        // This box reads box_args::Shop, while the shop and upgrade boxes above read
        // box_args::Floor; a caller must pass the matching type.
        const auto* a = std::get_if<box_args::Shop>(&args);
        if (view && a) view->showBox(a->shopUid);
        });
    BoxRegistry::add(
        GameView::BOX_HOUSE, [] { return HouseBoxView::create(); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* view = dynamic_cast<HouseBoxView*>(box);
        const auto* a = std::get_if<box_args::Floor>(&args);
        if (view && a) view->showBox(a->floorUid);
        });
    BoxRegistry::add(GameView::BOX_VIP_ROOM, [] { return VIPRoomBox::create(); });
    BoxRegistry::add(GameView::BOX_WAREHOUSE, [] { return WarehouseBox::create(); });
    BoxRegistry::add(
        GameView::BOX_VIP_TIPS, [] { return VIPTipsBox::create(); },
        [](BoxViewBase* box, const BoxArgs& args) {
        auto* view = dynamic_cast<VIPTipsBox*>(box);
        const auto* a = std::get_if<box_args::TextCallbacks>(&args);
        // The order matters: first becomes the "use now" call-back and second the "keep" one.
        if (view && a) view->showBox(a->text, a->first, a->second);
        });
}
