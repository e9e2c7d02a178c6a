#pragma once

#include "framework/ControllerBase.h"
#include "tower/TowerStatus.h"

class BoxViewBase;
class BuildingInfo;
class ResidentInfo;
class FloorInfoBase;
class ShopInfo;

// The player's actions on shop floors: sales, gold and materials, the two posts, upgrades,
// cooperation, moving and redecorating. The shop's rules stay in ShopInfo.
class ShopController : public ControllerBase {
public:
    ShopController() = default;
    ~ShopController() override;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override;

    void clickShop(ShopInfo* shop);
    void clickStartSell(BoxViewBase* box, ShopInfo* shop);
    void clickFastSell(BoxViewBase* box, ShopInfo* shop);
    void clickReceiveGolds(BoxViewBase* box, ShopInfo* shop);
    // The drop of materialId that the floor's shop showed is picked up.
    void clickReceiveStuff(FloorInfoBase* floor, int materialId);
    void clickResident(BoxViewBase* box, ShopInfo* shop, ShopWorkerPostion post);
    void clickSelectResidentToPostion(BoxViewBase* box, ResidentInfo* resident);
    void clickShopManage(ShopInfo* shop);
    void clickShopUpgrade(ShopInfo* shop);
    void clickExhibitionUpgrade(ShopInfo* shop, int slot);
    void clickCooperateShop(BoxViewBase* box, ShopInfo* shop);
    void clickMoveFloor(BoxViewBase* box, ShopInfo* shop);
    void clickRedecorate(BoxViewBase* box, ShopInfo* shop);

    // No sale is finished and no shop is upgraded for an ad.
    bool checkAdsFastSell(ShopInfo*) { return false; }
    bool checkAdsUpgrade(ShopInfo*) { return false; }
    void clickFastSellWithAds(BoxViewBase*, ShopInfo*) {}
    void clickShopUpgradeWithAds(ShopInfo*) {}

    // The shop whose post is being staffed, while it is a shop of the loaded tower.
    ShopInfo* getPostShop() const;
    ShopWorkerPostion getPost() const { return _post; }
    // A save load replaces every floor.
    void clearRememberedFloors() {
        _shop = nullptr;
        _tower = nullptr;
    }

private:
    void watchRemovals();

    ShopInfo* _shop = nullptr;
    // The tower the shop belongs to; a load brings a new one.
    const BuildingInfo* _tower = nullptr;
    ShopWorkerPostion _post = ShopWorkerPostion_Buyer;
};
