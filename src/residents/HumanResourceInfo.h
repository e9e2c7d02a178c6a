#pragma once

#include <algorithm>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "config/ResidentCfg.h"
#include "framework/ModelBaseInfo.h"
#include "tower/ResidentInfo.h"
#include "tower/TowerStatus.h"

// The configurations of one level still drawable as candidates, in id order. A flat list: every
// load makes the pool again from the table, and a map would take an allocation per configuration.
class HireLevel {
public:
    using Entry = std::pair<int, ResidentCfg*>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    std::size_t count(int id) const {
        auto it = place(_entries, id);
        return it != _entries.end() && it->first == id ? 1 : 0;
    }
    // The configuration filed under the id, filed in its place first when there is none.
    ResidentCfg*& operator[](int id) {
        auto it = place(_entries, id);
        if (it == _entries.end() || it->first != id) it = _entries.insert(it, {id, nullptr});
        return it->second;
    }
    iterator erase(iterator it) { return _entries.erase(it); }
    std::size_t erase(int id) {
        auto it = place(_entries, id);
        if (it == _entries.end() || it->first != id) return 0;
        _entries.erase(it);
        return 1;
    }
    void reserve(std::size_t n) { _entries.reserve(n); }
    // An id past every one filed.
    void append(int id, ResidentCfg* cfg) { _entries.emplace_back(id, cfg); }

private:
    // Where the id is filed or would be.
    template <class Entries>
    static auto place(Entries& entries, int id) -> decltype(entries.begin()) {
        return std::lower_bound(entries.begin(), entries.end(), id,
                                [](const Entry& e, int key) { return e.first < key; });
    }

    std::vector<Entry> _entries;
};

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
    std::map<int, HireLevel> hirePool;
    // The candidates of the recruitment not yet decided, owned here until hired or let go.
    std::vector<std::unique_ptr<ResidentInfo>> employingResidents;

private:
    void returnToPool(ResidentCfg* cfg);
    // employResidents, giving the residents placed, in the list's order.
    std::vector<ResidentInfo*> placeResidents(std::vector<std::unique_ptr<ResidentInfo>>& list);
};
