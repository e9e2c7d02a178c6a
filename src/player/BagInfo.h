#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/CommerceCfg.h"
#include "framework/ModelBaseInfo.h"

// One kind of prop the player holds.
class PropBaseInfo : public ModelBaseInfo {
public:
    PropBaseInfo(int id, int count) : _id(id), _count(count) {}

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;

    int getId() const { return _id; }
    int getCount() const { return _count; }
    // Held at the count's limits instead of wrapping.
    void updateCount(int delta);
    PropCfg* getPropCfg() const { return _cfg; }
    std::string getName() const { return _cfg ? _cfg->name : std::string(); }

protected:
    PropCfg* _cfg = nullptr;
    int _id = 0;
    int _count = 0;
};

// A prop a shop can put on show.
class ExhibitionInfo : public PropBaseInfo {
public:
    static constexpr int kFirstId = 900000;
    static constexpr int kIdRange = 100000;
    static bool isExhibitionId(int id) { return id >= kFirstId && id < kFirstId + kIdRange; }

    ExhibitionInfo(int propId, int count);
    // Sale gold an exhibition of that level adds: 0 below level 1, the list's last past its end
    // (0 for an empty list).
    static int getIncome(int propId, int level);
};

// The player's props: one entry for every exhibition of the prop table.
class BagInfo : public ModelBaseInfo {
public:
    BagInfo();
    ~BagInfo() override;
    BagInfo(const BagInfo&) = delete;
    BagInfo& operator=(const BagInfo&) = delete;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;

    void initProps();
    void updateCount(const std::map<int, long>& changes);
    PropBaseInfo* getProp(int id) const;
    int getCount(int id) const;
    std::string getPropName(int id) const;
    static PropBaseInfo* createProp(int id, int count);
    // Every entry, in id order.
    const std::vector<ExhibitionInfo>& getProps() const { return _exhibitions; }

private:
    void clearProps();
    // True when some held entry changed.
    bool applyCounts(const std::map<int, long>& changes);
    // In id order, found by a search: made again from the table at every construction, where a map
    // of them would take an allocation per entry.
    std::vector<ExhibitionInfo> _exhibitions;
};
