#include "TowerControllerFixture.h"

#include <functional>
#include <map>

#include "framework/BoxArgs.h"
#include "player/BagInfo.h"
#include "player/PlayerStatus.h"
#include "tower/WarehouseInfo.h"

using gamedata::PostLog;

namespace {

// Paid actions whose payment waits on an offer to pay a shortfall in diamonds, while the game
// goes on and may change what the action was for.
class PaidActionTest : public TowerControllerFixture {
protected:
    void SetUp() override {
        TowerControllerFixture::SetUp();
        growTo(Configures::system->unlockExchange);
        setResource(ResourceId_Diamond, 100000);
    }
    // Every count a payment of these actions can touch.
    std::map<int, long> counts() const {
        std::map<int, long> out;
        for (int id : {int(ResourceId_Gold), int(ResourceId_Diamond), int(ResourceId_Goods)})
            out[id] = user().getResourceCount(id);
        for (int id = 1001; id <= 1010; ++id) out[id] = user().getResourceCount(id);
        for (const ExhibitionInfo& prop : Models::bag->getProps()) out[prop.getId()] = prop.getCount();
        return out;
    }
    void acceptOffer() {
        StandInBox* box = standIn(GameView::BOX_MATERIAL_TIPS);
        ASSERT_NE(box, nullptr) << "the shortfall is offered";
        std::get<box_args::Materials>(*box->typed).first(nullptr);
    }
};

struct PaidCase {
    const char* name;
    // Starts the action with a shortfall; returns what tells whether it was carried out.
    std::function<std::function<bool()>()> start;
    // What happens while the offer is open.
    std::function<void()> change;
};

}  // namespace

// Each paid call-back that finds its target changed gives back everything taken, the exchange's
// diamonds too; with the target unchanged the same payment carries the action out.
TEST_F(PaidActionTest, ACallBackThatFindsItsTargetChangedGivesBackWhatWasTaken) {
    ShopInfo* saleShop = nullptr;
    ResidentInfo* seller = nullptr;
    ShopInfo* shop = nullptr;
    RoughInfo* rough = nullptr;
    const std::vector<PaidCase> cases = {
        {"a sale whose seller was fired",
         [&]() -> std::function<bool()> {
             if (!saleShop) {
                 saleShop = makeShop();
                 seller = hire();
             }
             saleShop->hireWorker(seller, ShopWorkerPostion_Seller);
             setResource(ResourceId_Goods, saleShop->getSellCostGoodsCount() - 1);
             Controllers::shop->clickStartSell(nullptr, saleShop);
             return [&] { return saleShop->getOrder() != nullptr; };
         },
         [&] { saleShop->fireWorker(ShopWorkerPostion_Seller); }},
        {"a decoration of a rough floor built over meanwhile",
         [&]() -> std::function<bool()> {
             rough = Models::building->createRough();
             Controllers::decorating->clickRough(rough);
             BuildableFloorInfo* chosen = design(1);
             setResource(chosen->cfg->cost_type, chosen->cfg->cost_num - 1);
             Controllers::decorating->clickDecorateRoughFloor(nullptr, chosen);
             ok();
             return [] { return Models::building->getIsDecoratingFloor(); };
         },
         [&] { Models::building->redecorateFloor(rough, design(0)->cfg); }},
        {"an exhibition that went up a level meanwhile",
         [&]() -> std::function<bool()> {
             shop = makeShop();
             const int prop = shop->getFloorCfg()->exhibition.at(0);
             Models::bag->updateCount({{prop, -Models::bag->getCount(prop)}});
             Controllers::shop->clickExhibitionUpgrade(shop, 0);
             return [&] { return shop->getExhibitionLevel(0) == 1; };
         },
         [&] { shop->exhibitionUpgrade(0); }},
        {"a warehouse upgraded meanwhile",
         [&]() -> std::function<bool()> {
             WarehouseInfo* warehouse = Models::building->getWarehouse();
             for (const auto& [id, count] : warehouse->getLevel()->stuff) setResource(id, static_cast<long>(count));
             setResource(1001, 0);
             WarehouseCfg* level = warehouse->getLevel();
             Controllers::warehouse->clickUpgradeWarehouse(nullptr, warehouse);
             return [warehouse, level] { return warehouse->getLevel() == level->next; };
         },
         [] { Models::building->getWarehouse()->upgradeLevel(); }},
    };
    for (const PaidCase& c : cases) {
        // Changed first: a decoration carried out leaves no room for another.
        for (bool changed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (changed ? ", changed" : ", unchanged"));
            auto carriedOut = c.start();
            if (changed) c.change();
            const std::map<int, long> offerTime = counts();
            acceptOffer();
            if (changed) {
                EXPECT_EQ(counts(), offerTime) << "everything taken came back";
            } else {
                EXPECT_TRUE(carriedOut());
                EXPECT_LT(counts().at(ResourceId_Diamond), offerTime.at(ResourceId_Diamond)) << "the exchange was paid";
            }
            Controllers::box->closeAllBox();
            engine::test::runFrames(2);
        }
    }
}

// A dropped material waits for the player; it is added when picked up even after its shop became
// another floor, and once however many drops stood for it.
TEST_F(PaidActionTest, AWaitingMaterialIsAddedOnceWhateverTheFloorBecame) {
    struct Case {
        const char* name;
        int sales;          // sales with a drop, all while the first material still waits
        bool pickUpBefore;  // one drop is picked up while the shop is still there
        int dropsAfter;     // drops picked up after the shop was turned back
    };
    const std::vector<Case> cases = {
        {"one drop, picked up after the turn-back", 1, false, 1},
        {"two drops for one material, both after the turn-back", 2, false, 2},
        {"two drops for one material, one before and one after", 2, true, 1},
    };
    // Sent home by each turn-back, the seller staffs the next case's shop.
    ResidentInfo* seller = hire();
    ASSERT_NE(seller, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopInfo* shop = makeShop();
        // A first-level warehouse drops a material the player holds none of with every sale.
        setResource(1001, 0);
        shop->hireWorker(seller, ShopWorkerPostion_Seller);
        PostLog<ShopStatus> drops({ShopStatus_StuffDropped});
        for (int i = 0; i < c.sales; ++i) {
            setResource(ResourceId_Goods, shop->getSellCostGoodsCount());
            Controllers::shop->clickStartSell(nullptr, shop);
            shop->fastSell();
            Controllers::shop->clickShop(shop);
        }
        ASSERT_EQ(drops.count(ShopStatus_StuffDropped), c.sales);
        ASSERT_EQ(shop->getPendingStuff().size(), 1u);
        const int material = shop->getPendingStuff().begin()->second;
        const long held = user().getResourceCount(material);
        const int gone = shop->getUid();
        if (c.pickUpBefore) Controllers::shop->clickReceiveStuff(gone);
        Models::building->redecorateFloor(shop, nullptr);
        for (int i = 0; i < c.dropsAfter; ++i) Controllers::shop->clickReceiveStuff(gone);
        EXPECT_EQ(user().getResourceCount(material), held + 1);
    }
}

// Turning a shop back sends its workers home as firing them does: their houses draw them again.
TEST_F(PaidActionTest, TurningAShopBackSendsItsWorkersHome) {
    ShopInfo* shop = makeShop();
    ResidentInfo* buyer = hire();
    ResidentInfo* seller = hire();
    ASSERT_TRUE(buyer && seller && buyer != seller);
    ASSERT_NE(buyer->getHouse(), nullptr);
    shop->hireWorker(buyer, ShopWorkerPostion_Buyer);
    shop->hireWorker(seller, ShopWorkerPostion_Seller);
    HouseInfo::recordAtWork(*buyer, true);
    HouseInfo::recordAtWork(*seller, true);
    PostLog<HouseStatus> home({HouseStatus_CameHome});
    Models::building->redecorateFloor(shop, nullptr);
    ASSERT_EQ(home.count(HouseStatus_CameHome), 2);
    EXPECT_EQ(home.entries[0].data.resident, buyer);
    EXPECT_EQ(home.entries[0].sender, buyer->getHouse());
    EXPECT_EQ(home.entries[1].data.resident, seller);
    EXPECT_FALSE(buyer->getIsHasJob());
    EXPECT_FALSE(seller->getIsHasJob());
}
