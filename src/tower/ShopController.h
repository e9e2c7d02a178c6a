#pragma once

#include "framework/ControllerBase.h"
#include "tower/TowerStatus.h"

class BoxViewBase;
class ResidentInfo;
class ShopInfo;

// The player's actions on shop floors: sales, gold and materials, the two posts, upgrades,
// cooperation, moving and redecorating. The shop's rules stay in ShopInfo.
class ShopController : public ControllerBase {
public:
    ShopController() = default;
    // Nothing to prepare: ready at once.

    void clickShop(ShopInfo* shop);
    void clickStartSell(BoxViewBase* box, ShopInfo* shop);
    void clickFastSell(BoxViewBase* box, ShopInfo* shop);
    void clickReceiveGolds(BoxViewBase* box, ShopInfo* shop);
    // A material drop that the shop with that uid showed is picked up.
    void clickReceiveStuff(int shopUid);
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

private:
    int _shopUid = 0;
    ShopWorkerPostion _post = ShopWorkerPostion_Buyer;
};
