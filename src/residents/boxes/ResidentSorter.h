#pragma once

#include <list>
#include <vector>

#include "config/GameIds.h"

class FloorCfg;
class ResidentInfo;

enum ResidentSorterType : int {
    ResidentSorterType_CfgId = 0,
    ResidentSorterType_DreamJob = 1,
    ResidentSorterType_NotDreamJob = 2,
    ResidentSorterType_DreamIndustry = 3,
    ResidentSorterType_NotDreamIndustry = 4,
    ResidentSorterType_HasJob = 5,
    ResidentSorterType_NoJob = 6,
};

// Orders residents by a sequence of keys, most significant first, largest value first; residents
// that tie keep their order.
class ResidentSorter {
public:
    static ResidentSorter* getInstance();

    // A null floor or industry makes keys 1 to 4 ask about the resident's own shop.
    void sort(std::list<ResidentInfo*>& residents, const std::vector<ResidentSorterType>& keys, FloorCfg* floor,
              IndustryType* industry);

    static long long sortValue(const ResidentInfo* resident, const std::vector<ResidentSorterType>& keys,
                               const FloorCfg* floor, const IndustryType* industry);

private:
    ResidentSorter() = default;
};
