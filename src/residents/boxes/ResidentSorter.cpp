/*
 * Packs each resident's answers to the sort keys into one 64-bit number and orders the list by it.
 * sort computes the numbers first through sortValue and compares only those, so a resident's state
 * is not read again while the list is being sorted.
 */
#include "residents/boxes/ResidentSorter.h"

#include <map>

#include "config/ResidentCfg.h"
#include "config/TowerCfg.h"
#include "tower/ResidentInfo.h"

ResidentSorter* ResidentSorter::getInstance() {
    static ResidentSorter* instance = new ResidentSorter();
    return instance;
}

// The resident must not be null. A missing configuration is allowed: it counts as id 0 and as no
// match for a given floor or industry.
long long ResidentSorter::sortValue(const ResidentInfo* resident, const std::vector<ResidentSorterType>& keys,
                                    const FloorCfg* floor, const IndustryType* industry) {
    const ResidentCfg* cfg = resident->getCfg();
    unsigned long long v = 0;
    for (ResidentSorterType key : keys) {
        bool bit = false;
        switch (key) {
        case ResidentSorterType_CfgId:
            // Shifted as unsigned: the value is a bit pattern, the sort reads it back as signed.
            v = (v << 32) + static_cast<unsigned long long>(static_cast<long long>(cfg ? cfg->id : 0));
            // The id has already made its own 32 bits of room, so it skips the 4-bit step below.
            continue;
        case ResidentSorterType_DreamJob:
            bit = floor ? (cfg && cfg->dream_job == floor->id) : resident->getIsDreamJob();
            break;
        case ResidentSorterType_NotDreamJob:
            bit = floor ? !(cfg && cfg->dream_job == floor->id) : !resident->getIsDreamJob();
            break;
        case ResidentSorterType_DreamIndustry:
            bit =
                industry ? (cfg && cfg->dream_industry == static_cast<int>(*industry)) : resident->getIsDreamIndustry();
            break;
        case ResidentSorterType_NotDreamIndustry:
            bit = industry ? !(cfg && cfg->dream_industry == static_cast<int>(*industry))
                           : !resident->getIsDreamIndustry();
            break;
        case ResidentSorterType_HasJob: bit = resident->getIsHasJob(); break;
        case ResidentSorterType_NoJob: bit = !resident->getIsHasJob(); break;
        // An unknown key adds no bits at all, not even a zero.
        default: continue;
        }
        // Each yes/no key takes 4 bits. Yes then no gives 16, no then yes gives 1, so the earlier
        // key wins. Sixteen such keys fill the value, with an id counting as eight; more would
        // push the first ones out.
        v = (v << 4) | (bit ? 1U : 0U);
    }
    return static_cast<long long>(v);
}

void ResidentSorter::sort(std::list<ResidentInfo*>& residents, const std::vector<ResidentSorterType>& keys,
                          FloorCfg* floor, IndustryType* industry) {
    if (residents.size() < 2) return;
    std::map<const ResidentInfo*, long long> values;
    for (ResidentInfo* r : residents)
        if (!values.count(r)) values.emplace(r, sortValue(r, keys, floor, industry));
    // std::list::sort is stable.
    residents.sort([&values](const ResidentInfo* a, const ResidentInfo* b) { return values.at(a) > values.at(b); });
}
