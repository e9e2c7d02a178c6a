/*
 * Holds one set of game-wide constants as public fields, filled from a JSON value by initWithJson.
 * Where a constant names a floor or a resident, the field is a pointer to that table row, so code
 * that uses it needs no further lookup. The maps are keyed by hiring type, elevator task type or
 * sex.
 */
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "config/GameIds.h"
#include "config/ResidentCfg.h"
#include "config/TowerCfg.h"

// The global tuning constants. Floor, resident and decoration ids are looked up
// while reading, so the file loads after those tables.
class SystemCfg {
public:
    class UserInitResidentCfg {
    public:
        ResidentCfg* resident = nullptr;
        // Keyed by the decoration's type: checkResidents reports an entry whose decoration has
        // another type or the other sex than its list.
        std::map<int, DecorateCfg*> decorations;
    };

    SystemCfg();
    ~SystemCfg();
    // A copy would share the UserInitResidentCfg pointers held in userInitResidentIds.
    SystemCfg(const SystemCfg&) = delete;
    SystemCfg& operator=(const SystemCfg&) = delete;

    int initWithJson(const rapidjson::Value& json);

    // Null until set. checkFloors reports a null here and wants kinds 4, 6, 5 and 7 for these
    // four, in this order.
    FloorCfg* roughCfgId = nullptr;
    FloorCfg* warehouseCfgId = nullptr;
    FloorCfg* decoratingFloorCfgId = nullptr;
    FloorCfg* vipRoomCfgId = nullptr;
    int activateBasementNeedFloorCount = 0;
    std::map<EmployType, int64_t> employResidentCount;
    std::map<EmployType, int64_t> employResidentMax;
    std::map<ElevatorTaskType, ResidentCfg*> elevatorTaskResidentCfgIds;
    std::map<ElevatorTaskType, std::pair<int64_t, int64_t>> elevatorTaskDelaySecondSection;
    int64_t VIP1DecreaseFloorDecorateSeconds = 0;
    int residentMaxLevel = 0;
    int64_t moveFloorCostDiamondCount = 0;
    int residentIncomeAddition = 0;
    int residentGoodsReduceAddition = 0;
    int residentDreamIndustryAddition = 0;
    int residentDreamJobAddition = 0;
    int64_t employSinewRecoverSec = 0;
    int employSinewMaxCount = 0;
    std::map<GenderType, std::vector<UserInitResidentCfg*>> userInitResidentIds;
    int noviceGiftFloorNumber = 0;
    int noviceItemExpireFloorCount = 0;
    int showEmployTipMaxFloorCount = 0;
    // A system left at this default fails checkSaveVersion, which accepts 102.
    int saveVersion = 100;
    int snapshotVersion = 100;
    std::pair<int, int> randomTaskGenerateSec{0, 0};
    int mineralRowCount = 0;
    int catchMinerMax = 0;
    int exhibitionIncomeAddition = 0;
    int pitUnlock = 0;
    int minerExpireTime = 0;
    int mineralHPSection = 0;
    int minerScoopDelay = 0;
    int unlockUpgrade = 0;
    int unlockMove = 0;
    int unlockExchange = 0;
    int elevatorTaskUnlock = 0;
    std::vector<int> localPushIntervals;
    int autogold = 0;
    int miningManualSinewMax = 0;
    int miningManualSinewValueDiamond = 0;
    int miningManualSinewRecoverSec = 1;
    int rate = 0;          // "adsFloor": "rate"
    int decorateRate = 0;  // "adsFloor": "decorateRate"

private:
    void readAvatars(const rapidjson::Value& list, GenderType gender);
};
