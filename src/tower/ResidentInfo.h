#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/ResidentCfg.h"
#include "framework/ModelBaseInfo.h"
#include "kit/OutsideValue.h"
#include "tower/TowerStatus.h"

class ShopInfo;
class HouseInfo;

// The orders a resident list can be weighted for: plain, by seller stars, by buyer stars.
enum ResidentSortType : int {
    ResidentSortType_Plain = 0,
    ResidentSortType_SellerStars = 1,
    ResidentSortType_BuyerStars = 2,
};

// What a resident is weighted by.
enum ResidentSortValues : int {
    ResidentSortValues_SellerStars = 0,
    ResidentSortValues_BuyerStars = 1,
    ResidentSortValues_NoJob = 2,
    ResidentSortValues_OtherJob = 3,       // outside the dream industry, not the dream job
    ResidentSortValues_DreamIndustry = 4,  // in the dream industry, not the dream job
    ResidentSortValues_DreamJob = 5,
};

// One resident: its configuration, its bed and its shop post. The human-resources register above
// the tower owns the hired ones; the tower's floors hold residents in their beds and posts, so the
// class is the tower's: what reads only the configuration is here, and what asks the tower about
// the resident's shop is in ResidentInfo.cpp.
class ResidentInfo : public ModelBaseInfo {
public:
    ResidentInfo() = default;
    explicit ResidentInfo(const ResidentCfg* cfg) : _cfg(const_cast<ResidentCfg*>(cfg)) {}
    ~ResidentInfo() override = default;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override {
        out.startObject();
        writeResident(out);
        out.endObject();
        return true;
    }
    bool initWithJson(const rapidjson::Value& value) override;
    // The configuration id a saved resident names (0 when it names none), nullopt for a value
    // that is no resident or no number.
    static std::optional<int> savedCfgId(const rapidjson::Value& value);
    virtual void initWithConfigure(ResidentCfg* cfg) { _cfg = cfg; }
    virtual std::vector<int> getBones() { return _cfg ? _cfg->decoration : std::vector<int>{}; }
    virtual bool getIsDecoratable() { return false; }

    ResidentCfg* getResidentCfg() const { return _cfg; }
    const ResidentCfg* getCfg() const { return _cfg; }
    int getCfgId() const { return _cfg ? _cfg->id : 0; }

    int houseNumber = 0;
    int houseIndex = -1;
    int shopNumber = 0;
    ShopWorkerPostion shopIndex = ShopWorkerPostion_None;

    void setShop(int number, ShopWorkerPostion post);
    ShopInfo* getShop() const;
    HouseInfo* getHouse() const;
    bool getIsHasJob() const { return getShop() != nullptr; }
    bool getIsWorking() const;
    bool getIsDreamJob() const;
    bool getIsDreamIndustry() const;
    int getReceiveGoldAddition() const;
    int getReduceGoodsAddition() const;

    // The weight of a criterion in a sort type's order; a pair outside the table is a missing key.
    static int getSortValueByType(ResidentSortType type, ResidentSortValues value);

protected:
    // Writes the resident members into an object the caller opened.
    void writeResident(JsonSink& out) const {
        out.member("cfgId", getCfgId());
        if (houseNumber != 0) {
            out.member("houseNumber", houseNumber);
            out.member("houseIndex", houseIndex);
        }
        if (shopNumber != 0) {
            out.member("shopNumber", shopNumber);
            out.member("shopIndex", static_cast<int>(shopIndex));
        }
    }
    int shopAddition(int stars, int perStar) const;

    ResidentCfg* _cfg = nullptr;
};

inline std::optional<int> ResidentInfo::savedCfgId(const rapidjson::Value& value) {
    if (!value.IsObject()) return std::nullopt;
    auto it = value.FindMember("cfgId");
    if (it == value.MemberEnd()) return 0;
    return outside::toInteger<int>(it->value);
}

inline bool ResidentInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    _cfg = cfgAt(Configures::residents, savedCfgId(value).value_or(0));
    for (auto& m : value.GetObject()) {
        const std::optional<int> n = outside::toInteger<int>(m.value);
        if (!n) continue;
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        // Where it sleeps and works is checked once the tower is read: the floors that hold the
        // resident tell it (BuildingInfo::settleResidents).
        if (name == "houseNumber") houseNumber = *n;
        else if (name == "houseIndex") houseIndex = *n;
        else if (name == "shopNumber") shopNumber = *n;
        else if (name == "shopIndex")
            shopIndex = *n == ShopWorkerPostion_Buyer || *n == ShopWorkerPostion_Seller
                            ? static_cast<ShopWorkerPostion>(*n)
                            : ShopWorkerPostion_None;
    }
    return true;
}
