#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "config/ResidentCfg.h"
#include "framework/ModelBaseInfo.h"
#include "tower/ResidentInfo.h"
#include "tower/TowerStatus.h"

// The register of hired residents, the configurations still drawable as candidates, and the
// candidates of a recruitment not yet decided.
class HumanResourceInfo : public ModelBaseInfo {
public:
    HumanResourceInfo() = default;
    ~HumanResourceInfo() override = default;
    HumanResourceInfo(const HumanResourceInfo&) = delete;
    HumanResourceInfo& operator=(const HumanResourceInfo&) = delete;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;

    unsigned long getResidentCapacity() const;
    void generateEmployResidents(EmployType type, unsigned long count);
    std::vector<ResidentInfo*> employSelectedResidents(const std::vector<int>& indices);
    // Moves residents into free beds and consumes the list: a configuration already hired is
    // not placed and those left when the beds run out go back to the pool; both are released.
    void employResidents(std::vector<std::unique_ptr<ResidentInfo>>& list);
    unsigned long getFreeBedCount() const;
    void cancelEmploy();
    ResidentInfo* employTargetCfgResident(ResidentCfg* cfg);
    // Takes the resident out of its post, bed and the register, and hands it over once the
    // observers have seen it go; null, with nothing changed, for one the register does not hold.
    std::unique_ptr<ResidentInfo> expelResident(ResidentInfo* resident);

    // The registered resident of a configuration id; the data error when there is none.
    ResidentInfo* getResident(int cfgId) const;
    // The registered resident of a configuration id, null when it is not hired.
    ResidentInfo* findResident(int cfgId) const;
    bool getIsEmployedResident(int cfgId) const { return residents.count(cfgId) > 0; }
    long getEmployCost(EmployType type) const;
    int getDreamJobCount() const;
    bool getIsHaveIdelResident() const;
    int getHasJobResidentNum() const;
    bool checkTodayEmployEnable(EmployType type);
    void incTodayEmployCount(EmployType type);

    // The hired residents by configuration id, owned by the register.
    std::map<int, std::unique_ptr<ResidentInfo>> residents;
    std::map<int, std::map<int, ResidentCfg*>> hirePool;
    // The candidates of the recruitment not yet decided, owned here until hired or let go.
    std::vector<std::unique_ptr<ResidentInfo>> employingResidents;

private:
    void returnToPool(ResidentCfg* cfg);
    // employResidents, giving the residents placed, in the list's order.
    std::vector<ResidentInfo*> placeResidents(std::vector<std::unique_ptr<ResidentInfo>>& list);
};
