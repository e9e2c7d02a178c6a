#pragma once

#include <set>
#include <vector>

#include "tower/FloorInfoBase.h"

class ResidentInfo;

// A house floor: beds filled from bed 0, kept packed towards bed 0.
class HouseInfo : public FloorInfoBase {
public:
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    int initWithConfigure(int number, FloorCfg* cfg) override;
    void setNumber(int number) override;
    // After a load: a resident already in `housed` (a bed of a lower floor) loses this bed, the
    // beds are packed towards bed 0 and every resident in them knows its floor and bed.
    void settleBeds(std::set<const ResidentInfo*>& housed);

    void setEmployer(const std::vector<ResidentInfo*>& list);
    void expelEmployer(int bed);
    int getEmployableResidentCount() const;
    int getEmployableIndex() const;
    bool getIsMaxCapacity() const { return getEmployableResidentCount() == 0; }
    int getEmployerCount() const;
    bool getIsAbleToExpandCapacity() const;
    int64_t getExpandCostDiamondCount() const;
    void expandCapacity();
    void updateEmployWorkState(int bed, bool atWork);
    // The resident's house hears that it left for work or came home; nothing for a resident
    // without a bed.
    static void recordAtWork(const ResidentInfo& resident, bool atWork);
    const std::vector<ResidentInfo*>& getBeds() const { return _beds; }

private:
    std::vector<ResidentInfo*> _beds;
};
