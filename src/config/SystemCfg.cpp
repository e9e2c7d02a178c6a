/*
 * Reads the single system record and turns the ids in it into pointers to floor, resident and
 * decoration records. Those three tables must be loaded first, because cfgAt looks the ids up
 * while the JSON is walked and a missing one ends the read with an exception. Most settings are
 * wrapped as {"value": n} and unwrapped by inner, while the larger members have branches of their
 * own. The record owns only its starting avatars; what it looks up stays with the tables.
 */
#include "config/SystemCfg.h"

#include "config/CfgJson.h"
#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"

using namespace cfgjson;

namespace {

// {"value": n}: a present outer member without the inner one reads 0.
int inner(const Value& v, const char* name) {
    const Value* n = find(v, name);
    return n ? toInt(*n) : 0;
}

// All three hiring types get an entry even when the JSON names fewer: {"normal": 10} gives 10 for
// EmployType_Normal and 0 for the other two. As emplace keeps what is there, a second read of the
// same map changes nothing.
void readEmployCounts(std::map<EmployType, int64_t>& map, const Value& v) {
    const int64_t normal = inner(v, "normal");
    const int64_t ad = inner(v, "ad");
    const int64_t fair = inner(v, "fair");
    map.emplace(EmployType_Normal, normal);
    map.emplace(EmployType_Ad, ad);
    map.emplace(EmployType_Fair, fair);
}

}  // namespace

// Both genders get an empty list at once, so each key is present even if the JSON holds no avatars
// for it.
SystemCfg::SystemCfg() {
    userInitResidentIds.emplace(GenderType_Girl, std::vector<UserInitResidentCfg*>{});
    userInitResidentIds.emplace(GenderType_Boy, std::vector<UserInitResidentCfg*>{});
}

// Deletes the avatars made by readAvatars. The residents and floors this record points to belong
// to the Configures tables and are left alone.
SystemCfg::~SystemCfg() {
    for (auto& [gender, list] : userInitResidentIds)
        for (UserInitResidentCfg* avatar : list) delete avatar;
}

// Adds to the gender's list instead of replacing it, so reading the same member twice gives the
// avatars twice. A value that is not an array adds nothing.
void SystemCfg::readAvatars(const Value& list, GenderType gender) {
    if (!list.IsArray()) return;
    auto& avatars = userInitResidentIds[gender];
    for (const auto& e : list.GetArray()) {
        auto* avatar = new UserInitResidentCfg;
        try {
            const Value* id = find(e, "id");
            // A missing "id" is looked up as 0, so it ends as a data error unless the resident
            // table has a record 0.
            avatar->resident = cfgAt(Configures::residents, id ? toInt(*id) : 0);
            if (const Value* decorations = find(e, "decorations"); decorations && decorations->IsObject())
                for (auto d = decorations->MemberBegin(); d != decorations->MemberEnd(); ++d)
                    avatar->decorations.emplace(key(d->name), cfgAt(Configures::decorates, toInt(d->value)));
        } catch (...) {
            // The avatar is not in the list yet, so the destructor would not reach it when a
            // lookup throws. Avatars added before it are already owned by the record and go with
            // it.
            delete avatar;
            throw;
        }
        avatars.push_back(avatar);
    }
}

// A scalar member that is absent keeps its earlier value, but one that is present without its
// "value" becomes 0: {"saveVersion": {}} sets saveVersion to 0. The map members filled by emplace
// keep the first entry of a key. Returns 0 on every normal path; a bad id leaves by exception,
// with the members read so far already set.
int SystemCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        // Noted before the member is read, so that when a lookup below throws, lastLoadingMember
        // still names the member at fault.
        if (n.IsString()) Configures::noteLoadingMember(n.GetString());
        // The four floor members hold the id directly as a number, without the "value" wrapper
        // used by most of the others.
        if (isName(n, "roughCfgId")) roughCfgId = cfgAt(Configures::floors, toInt(v));
        else if (isName(n, "warehouseCfgId")) warehouseCfgId = cfgAt(Configures::floors, toInt(v));
        else if (isName(n, "decoratingFloorCfgId")) decoratingFloorCfgId = cfgAt(Configures::floors, toInt(v));
        else if (isName(n, "vipRoomCfgId")) vipRoomCfgId = cfgAt(Configures::floors, toInt(v));
        else if (isName(n, "activateBasementNeedFloorCount")) activateBasementNeedFloorCount = inner(v, "floorCount");
        else if (isName(n, "employResidentCount")) readEmployCounts(employResidentCount, v);
        else if (isName(n, "employResidentMax")) readEmployCounts(employResidentMax, v);
        else if (isName(n, "elevatorTaskResidentCfgIds")) {
            // The ids are keyed by task type: {"ids": {"1": 7}} makes resident 7 the guest of
            // ElevatorTaskType_GoldVisitor. Without an "ids" object the map stays as it is.
            const Value* ids = find(v, "ids");
            if (ids && ids->IsObject())
                for (auto m = ids->MemberBegin(); m != ids->MemberEnd(); ++m) {
                    // Looked up before the emplace, so the id is checked even when its task type
                    // already has a guest and the entry is dropped.
                    ResidentCfg* r = cfgAt(Configures::residents, toInt(m->value));
                    elevatorTaskResidentCfgIds.emplace(ElevatorTaskType(key(m->name)), r);
                }
        } else if (isName(n, "elevatorTaskDelaySecondSection")) {
            // Each section is a pair: {"sections": {"2": [30, 60]}} gives
            // ElevatorTaskType_GoodsVisitor the pair 30 and 60. The numbers are widened to 64 bits
            // for the map.
            const Value* sections = find(v, "sections");
            if (sections && sections->IsObject())
                for (auto m = sections->MemberBegin(); m != sections->MemberEnd(); ++m)
                    elevatorTaskDelaySecondSection.emplace(
                        ElevatorTaskType(key(m->name)),
                        std::pair<int64_t, int64_t>(pairElement(m->value, 0), pairElement(m->value, 1)));
        } else if (isName(n, "VIP1DecreaseFloorDecorateSeconds")) VIP1DecreaseFloorDecorateSeconds = inner(v, "value");
        else if (isName(n, "residentMaxLevel")) residentMaxLevel = inner(v, "value");
        else if (isName(n, "moveFloorCostDiamondCount")) moveFloorCostDiamondCount = inner(v, "value");
        else if (isName(n, "residentIncomeAddition")) residentIncomeAddition = inner(v, "value");
        else if (isName(n, "residentGoodsReduceAddition")) residentGoodsReduceAddition = inner(v, "value");
        else if (isName(n, "residentDreamIndustryAddition")) residentDreamIndustryAddition = inner(v, "value");
        else if (isName(n, "residentDreamJobAddition")) residentDreamJobAddition = inner(v, "value");
        else if (isName(n, "employSinewRecoverSec")) employSinewRecoverSec = inner(v, "value");
        else if (isName(n, "employSinewMaxCount")) employSinewMaxCount = inner(v, "value");
        else if (isName(n, "userInitResidentIds")) {
            // The member names are the GenderType values, 1 for boy and 2 for girl. Either may be
            // absent, which leaves that list empty.
            if (const Value* one = find(v, "1")) readAvatars(*one, GenderType_Boy);
            if (const Value* two = find(v, "2")) readAvatars(*two, GenderType_Girl);
        } else if (isName(n, "noviceGiftFloorNumber")) noviceGiftFloorNumber = inner(v, "value");
        else if (isName(n, "noviceItemExpireFloorCount")) noviceItemExpireFloorCount = inner(v, "value");
        else if (isName(n, "showEmployTipMaxFloorCount")) showEmployTipMaxFloorCount = inner(v, "value");
        else if (isName(n, "saveVersion")) saveVersion = inner(v, "value");
        else if (isName(n, "snapshotVersion")) snapshotVersion = inner(v, "value");
        else if (isName(n, "randomTaskGenerateSec")) {
            // An absent "value" sets both ends to 0 instead of keeping the earlier pair.
            const Value* value = find(v, "value");
            randomTaskGenerateSec =
                value ? std::pair<int, int>(pairElement(*value, 0), pairElement(*value, 1)) : std::pair<int, int>(0, 0);
        } else if (isName(n, "mineralRowCount")) mineralRowCount = inner(v, "value");
        else if (isName(n, "catchMinerMax")) catchMinerMax = inner(v, "value");
        else if (isName(n, "exhibitionIncomeAddition")) exhibitionIncomeAddition = inner(v, "value");
        else if (isName(n, "pitUnlock")) pitUnlock = inner(v, "value");
        else if (isName(n, "minerExpireTime")) minerExpireTime = inner(v, "value");
        else if (isName(n, "mineralHPSection")) mineralHPSection = inner(v, "value");
        else if (isName(n, "minerScoopDelay")) {
            const Value* value = find(v, "value");
            // The number is read as a double and wrapped in a JSON value again, so toInt is always
            // handed a floating-point number here, whichever way the file writes it.
            minerScoopDelay = value ? toInt(Value(toDouble(*value))) : 0;
        } else if (isName(n, "unlockUpgrade")) unlockUpgrade = inner(v, "value");
        else if (isName(n, "unlockMove")) unlockMove = inner(v, "value");
        else if (isName(n, "unlockExchange")) unlockExchange = inner(v, "value");
        else if (isName(n, "elevatorTaskUnlock")) elevatorTaskUnlock = inner(v, "value");
        else if (isName(n, "localPushIntervals")) {
            // Unlike the scalar settings, an absent "value" leaves the list untouched.
            if (const Value* value = find(v, "value")) appendArray(localPushIntervals, *value, toInt);
        } else if (isName(n, "autogold")) autogold = inner(v, "value");
        else if (isName(n, "miningManualSinewMax")) miningManualSinewMax = inner(v, "value");
        else if (isName(n, "miningManualSinewValueDiamond")) miningManualSinewValueDiamond = inner(v, "value");
        else if (isName(n, "miningManualSinewRecoverSec")) miningManualSinewRecoverSec = inner(v, "value");
        else if (isName(n, "adsFloor")) {
            // One member fills two fields, and either of the inner numbers reads 0 when it is
            // absent.
            rate = inner(v, "rate");
            decorateRate = inner(v, "decorateRate");
        }
    }
    return 0;
}
