#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/ModelBaseInfo.h"
#include "framework/StatusChannel.h"
#include "tower/BuildableFloorInfo.h"

class FasciaDecorateCfg;
class FasciaFloorCfg;
class FasciaResidentCfg;
class ResidentInfo;

enum MallStatus : int {
    MallStatus_DecorationBought = 0,
    MallStatus_ResidentBought = 1,
    MallStatus_NoviceGiftBought = 2,
    MallStatus_PayTimeStored = 3,
    // Every offer record was made again: whatever showed the old ones shows the new.
    MallStatus_OffersRebuilt = 4,
};

class MallInfo;
struct FasciaDecorationPurchaseInfo;
struct FasciaResidentPurchaseInfo;

struct MallEvent {
    // ResidentBought, DecorationBought: the offer bought, deleted once the post returns.
    FasciaResidentPurchaseInfo* resident = nullptr;
    FasciaDecorationPurchaseInfo* decoration = nullptr;
};

template <>
struct StatusChannel<MallStatus> : ChannelTypes<MallInfo*, MallEvent> {};

// A shop floor design the tower does not hold yet, offered for speciality decoration.
class FasciaFloorPurchaseInfo : public BuildableFloorInfo {
public:
    explicit FasciaFloorPurchaseInfo(FasciaFloorCfg* cfg);
    ~FasciaFloorPurchaseInfo() override = default;
};

// A shop resident on offer; the resident only shows the offer and lives in no house.
struct FasciaResidentPurchaseInfo {
    explicit FasciaResidentPurchaseInfo(FasciaResidentCfg* cfg);
    ~FasciaResidentPurchaseInfo();
    FasciaResidentPurchaseInfo(const FasciaResidentPurchaseInfo&) = delete;
    FasciaResidentPurchaseInfo& operator=(const FasciaResidentPurchaseInfo&) = delete;

    FasciaResidentCfg* getCfg() const;
    ResidentInfo* resident = nullptr;
};

struct FasciaDecorationPurchaseInfo {
    FasciaDecorateCfg* cfg = nullptr;
};

// The player's mall: whether the novice pack was bought, the last pay time of every purchase
// point, the orders already granted, and the offers rebuilt from the tables and the other models.
// Saved as the member "mall".
class MallInfo : public ModelBaseInfo {
public:
    // Enough to recognise a result the store repeats; older ids are forgotten first.
    static constexpr std::size_t kGrantedOrdersKept = 64;

    MallInfo() = default;
    ~MallInfo() override;
    MallInfo(const MallInfo&) = delete;
    MallInfo& operator=(const MallInfo&) = delete;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;

    void initWithConfigure();
    void clearOldData();

    bool getIsPurchasedNoviceGift() const;
    bool getNoviceGiftFlag() const { return _isPurchasedNoviceGift; }
    void setPurchasedNoviceGift();
    void purchaseFasciaResident(FasciaResidentPurchaseInfo* record);
    void purchaseFasciaDecoration(FasciaDecorationPurchaseInfo* record);
    void setPayTimestamp(int point, int64_t seconds);
    int64_t getPayTimestamp(int point) const;

    // Orders whose purchase was granted; a result for one of them grants nothing again.
    bool isOrderGranted(const std::string& tradeId) const;
    void addGrantedOrder(const std::string& tradeId);

    // The floor designs on offer, in the table's order.
    std::span<FasciaFloorPurchaseInfo> getShopFloors() { return _floors; }
    std::span<const FasciaFloorPurchaseInfo> getShopFloors() const { return _floors; }
    const std::map<int, FasciaDecorationPurchaseInfo*>& getShopDecorations() const { return _decorations; }
    const std::map<int, FasciaResidentPurchaseInfo*>& getShopResidents() const { return _residents; }
    const std::map<int, int64_t>& getPayTimes() const { return _payTs; }

private:
    bool _isPurchasedNoviceGift = false;
    // One block with room for the whole table, taken before the first goes in and left alone until
    // the next rebuild: the designs stay where they are, without an allocation each.
    std::vector<FasciaFloorPurchaseInfo> _floors;
    std::map<int, FasciaDecorationPurchaseInfo*> _decorations;
    std::map<int, FasciaResidentPurchaseInfo*> _residents;
    std::map<int, int64_t> _payTs;
    // Oldest first; a vector, as a deque would take memory for a mall that never granted one.
    std::vector<std::string> _grantedOrders;
};
