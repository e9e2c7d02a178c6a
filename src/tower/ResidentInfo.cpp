/*
 * Answers what a resident's place in the tower means: which shop and house it belongs to, whether
 * it is at work, and what its stars add there. The resident stores only floor numbers, and each
 * question looks the floor up again through TowerModel::building, so the answers follow the
 * tower's present state. The job questions build on getShop, and the two additions build on those
 * through shopAddition.
 */
#include "tower/ResidentInfo.h"

#include <map>

#include "config/Configures.h"
#include "tower/BuildingInfo.h"
#include "tower/ShopInfo.h"
#include "tower/TowerModel.h"

namespace {

using SortWeights = std::map<ResidentSortValues, int>;

// The nonzero weights are powers of two, so each criterion outweighs all the smaller ones
// together: 8 is more than 4 + 2 + 1 = 7, and 16 is more than 15. A star weight of 0 leaves those
// stars out of the order.
const std::map<ResidentSortType, SortWeights>& kSortWeights() {
    static const std::map<ResidentSortType, SortWeights> table = {
        {ResidentSortType_Plain,
         {{ResidentSortValues_SellerStars, 0},
          {ResidentSortValues_BuyerStars, 0},
          {ResidentSortValues_NoJob, 8},
          {ResidentSortValues_OtherJob, 4},
          {ResidentSortValues_DreamIndustry, 2},
          {ResidentSortValues_DreamJob, 1}}},
        {ResidentSortType_SellerStars,
         {{ResidentSortValues_SellerStars, 16},
          {ResidentSortValues_BuyerStars, 0},
          {ResidentSortValues_NoJob, 8},
          {ResidentSortValues_OtherJob, 4},
          {ResidentSortValues_DreamIndustry, 2},
          {ResidentSortValues_DreamJob, 1}}},
        {ResidentSortType_BuyerStars,
         {{ResidentSortValues_SellerStars, 0},
          {ResidentSortValues_BuyerStars, 16},
          {ResidentSortValues_NoJob, 8},
          {ResidentSortValues_OtherJob, 4},
          {ResidentSortValues_DreamIndustry, 2},
          {ResidentSortValues_DreamJob, 1}}},
    };
    return table;
}

}  // namespace

int ResidentInfo::getSortValueByType(ResidentSortType type, ResidentSortValues value) {
    return cfgAt(cfgAt(kSortWeights(), type), value);
}

void ResidentInfo::setShop(int number, ShopWorkerPostion post) {
    // Both fields are set before the status is posted, so a listener that calls getShop already
    // gets the new post.
    shopNumber = number;
    shopIndex = post;
    postStatus(ResidentStatus_ShopChanged, this);
}

ShopInfo* ResidentInfo::getShop() const {
    BuildingInfo* building = TowerModel::building;
    // Floors count from 1 and 0 means no shop. A number above the present floor count, or a tower
    // not yet there, also gives null instead of a lookup outside the building.
    if (shopNumber < 1 || !building || shopNumber > building->getFloorCount()) return nullptr;
    return building->getShop(shopNumber);
}

HouseInfo* ResidentInfo::getHouse() const {
    BuildingInfo* building = TowerModel::building;
    if (houseNumber < 1 || !building || houseNumber > building->getFloorCount()) return nullptr;
    return building->getHouse(houseNumber);
}

bool ResidentInfo::getIsWorking() const {
    ShopInfo* shop = getShop();
    // Having a post is not enough: a resident whose shop has no order running is not working.
    return shop && shop->getOrder() != nullptr;
}

bool ResidentInfo::getIsDreamJob() const {
    ShopInfo* shop = getShop();
    // The design of the shop's floor is compared, so any shop of the dream design counts, whatever
    // floor it is on.
    return shop && _cfg && shop->getFloorCfg()->id == _cfg->dream_job;
}

bool ResidentInfo::getIsDreamIndustry() const {
    ShopInfo* shop = getShop();
    return shop && _cfg && shop->getFloorCfg()->industry == _cfg->dream_industry;
}

int ResidentInfo::shopAddition(int stars, int perStar) const {
    const int base = stars * perStar;
    int raise = 0;
    // The dream job is asked first because such a shop may lie in the dream industry as well; only
    // one raise applies, and the two are not added.
    if (getIsDreamJob()) {
        raise = Configures::system->residentDreamJobAddition;
    } else if (getIsDreamIndustry()) {
        raise = Configures::system->residentDreamIndustryAddition;
    } else {
        return base;
    }
    // The raise is a percentage on top of the base, and the fraction is dropped. With 3 stars at 5
    // each and a raise of 50, the base is 15, the raise 7.5, and the result 22.
    return static_cast<int>(static_cast<float>(base * raise) / 100.0F + static_cast<float>(base));
}

int ResidentInfo::getReceiveGoldAddition() const {
    if (!_cfg) return 0;
    // Seller stars raise the income, while buyer stars lower the goods needed; the post the
    // resident holds is not checked here.
    return shopAddition(_cfg->seller, Configures::system->residentIncomeAddition);
}

int ResidentInfo::getReduceGoodsAddition() const {
    if (!_cfg) return 0;
    return shopAddition(_cfg->buyer, Configures::system->residentGoodsReduceAddition);
}
