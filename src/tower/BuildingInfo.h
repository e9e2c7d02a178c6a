#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "config/CheckedMap.h"
#include "config/TowerCfg.h"
#include "framework/ModelBaseInfo.h"
#include "tower/BuildableFloorInfo.h"
#include "tower/ElevatorInfo.h"
#include "tower/FloorInfoBase.h"
#include "tower/HouseInfo.h"
#include "tower/VIPRoomInfo.h"
#include "tower/WarehouseInfo.h"
#include "tower/ShopInfo.h"
#include "tower/TowerStatus.h"

// One member of a shop's cooperation group, as the cooperation box lists it.
struct CooperateShopInfo {
    enum State { BuiltOutOfRun = 0, Unlocked = 1, Locked = 2, InRun = 3 };
    int state = 0;
    FloorCfg* cfg = nullptr;
};

// The designs still buildable, the house designs' list then the shop designs', as a map by type
// would hold them. Both are always there: a fixed pair serves where a map would take a node each
// at every construction.
class BuildableLists {
public:
    using Entry = std::pair<const DecorateFloorType, std::vector<BuildableFloorInfo*>>;
    using iterator = Entry*;
    using const_iterator = const Entry*;

    iterator begin() { return _lists.data(); }
    iterator end() { return _lists.data() + _lists.size(); }
    const_iterator begin() const { return _lists.data(); }
    const_iterator end() const { return _lists.data() + _lists.size(); }
    iterator find(DecorateFloorType type) {
        return std::find_if(begin(), end(), [type](const Entry& e) { return e.first == type; });
    }
    const_iterator find(DecorateFloorType type) const {
        return std::find_if(begin(), end(), [type](const Entry& e) { return e.first == type; });
    }
    // The list of a type; the data error for a type with none.
    std::vector<BuildableFloorInfo*>& at(DecorateFloorType type) { return cfgAt(*this, type); }
    const std::vector<BuildableFloorInfo*>& at(DecorateFloorType type) const { return cfgAt(*this, type); }

private:
    std::array<Entry, 2> _lists{{{DecorateFloorType_House, {}}, {DecorateFloorType_Shop, {}}}};
};

// The player's tower: its floors from the ground up, the designs still buildable, the roof and
// basement, the elevator, and where the tower stands in the stage and floor-price tables.
class BuildingInfo : public ModelBaseInfo {
public:
    using FloorFilter = std::function<bool(void*)>;

    BuildingInfo();
    ~BuildingInfo() override;
    // Never given to another tower while the process runs: what a call-back that may outlive a
    // load remembers the tower (and its elevator) by.
    int getUid() const { return _uid; }
    BuildingInfo(const BuildingInfo&) = delete;
    BuildingInfo& operator=(const BuildingInfo&) = delete;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;

    static FloorInfoBase* createFloorInfo(FloorType type);

    RoughInfo* createRough();
    DecoratingFloorInfo* decorateRough(RoughInfo* rough, BuildableFloorInfo* design);
    void decoratedFloor(DecoratingFloorInfo* decorating);
    // Puts a floor of that design (a rough floor when null) in the floor's place and hands the
    // old floor over once the observers have seen the change.
    std::unique_ptr<FloorInfoBase> redecorateFloor(FloorInfoBase* floor, FloorCfg* cfg);
    void moveFloor(int a, int b);
    void activateBasement();
    void updateCooperateShopCount();

    const std::vector<FloorInfoBase*>& getFloorList() const { return _floors; }
    std::vector<FloorInfoBase*> getFloors(const FloorFilter& filter) const;
    int getFloorCount() const { return static_cast<int>(_floors.size()); }
    int getFloorCount(FloorType type) const;
    int getFloorCount(int cfgId) const;
    int getFloorCount(const FloorFilter& filter) const;
    bool getIsBuiltFloor(int cfgId) const;
    // The floor with that number (1 to floor count), of any kind.
    FloorInfoBase* getFloor(int number) const;
    // The floor with that id while it is one of this tower's, else null.
    FloorInfoBase* findFloor(int uid) const;
    template <class T>
    T* findFloorAs(int uid) const {
        return dynamic_cast<T*>(findFloor(uid));
    }
    HouseInfo* getHouse(int number) const;
    ShopInfo* getShop(int number) const;
    WarehouseInfo* getWarehouse() const;
    VIPRoomInfo* getVIPRoom() const;
    std::vector<ShopInfo*> getShopList() const;
    ShopInfo* getRandomShop() const;
    bool getIsDecoratingFloor() const;
    int getValidFloorCount() const;
    bool getIsAbleToBuildFloor() const;
    FloorInfoBase* getTodoFloor() const;
    bool getIsHaveTodoFloor() const { return getTodoFloor() != nullptr; }
    std::vector<BuildableFloorInfo*>* getBuildableVector(FloorCfg* cfg);
    const BuildableLists& getBuildableFloors() const { return _buildable; }
    std::vector<CooperateShopInfo> getShopCooperateShops(ShopInfo* shop) const;
    std::vector<FloorInfoBase*> getNeighbourCooperateInfo(FloorInfoBase* floor) const;

    BuildingCfg* getStage() const { return _stage; }
    // The material that the shop of that uid still had waiting when it was turned back, once:
    // 0 after it was taken, and for any other uid.
    int takeTurnedBackStuff(int shopUid);
    BuildNewFloorCfg* getNextFloorPrice() const { return _price; }
    int getRoofId() const { return _roofId; }
    int getBasementId() const { return _basementId; }
    ElevatorInfo* getElevator() const { return _elevator; }

    static bool floorSortFunc(BuildableFloorInfo* a, BuildableFloorInfo* b);
    // Not activated; a finished sale; workers and no sale; no workers.
    static const std::vector<FloorFilter>& todoFilters();

private:
    // The saved floor at that place of the list; a design the tables lack is the data error.
    void readFloor(std::size_t place, const rapidjson::Value& element);
    // Each resident in at most one bed and one post, and knowing which.
    void settleResidents();
    void replaceFloor(FloorInfoBase* old, FloorInfoBase* replacement);
    void sortBuildable();
    void unlockBuildable();
    // The designs the floors are of or are being decorated into, ordered for a binary search.
    std::vector<FloorCfg*> designsInTower() const;
    // Frees a design taken out of the lists, unless it lies in the load's block.
    void dropDesign(BuildableFloorInfo* design);

    const int _uid;
    std::vector<FloorInfoBase*> _floors;
    BuildableLists _buildable;
    // The designs a load offers, made in one block at its size, the lists pointing into it; one a
    // redecoration gives back is a heap object of its own, as the block cannot grow without moving
    // the others.
    std::vector<BuildableFloorInfo> _loadedDesigns;
    // Not saved, as a shop's waiting material is not: a load forgets both.
    std::map<int, int> _turnedBackStuff;
    int _roofId = 0;
    int _basementId = 0;
    ElevatorInfo* _elevator = nullptr;
    BuildingCfg* _stage = nullptr;
    BuildNewFloorCfg* _price = nullptr;
};
