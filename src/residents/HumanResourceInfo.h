#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "config/ResidentCfg.h"
#include "framework/ModelBaseInfo.h"
#include "kit/InlineVector.h"
#include "tower/ResidentInfo.h"
#include "tower/TowerStatus.h"

class HirePool;

// The configurations of one level still drawable as candidates, in id order: a view of its range
// in the pool's flat list, found again at every use, so filing into another level keeps it valid.
class HireLevel {
public:
    using Entry = std::pair<int, ResidentCfg*>;
    using iterator = std::vector<Entry>::iterator;

    HireLevel(HirePool& pool, int level) : _pool(&pool), _level(level) {}

    iterator begin() const;
    iterator end() const;
    std::size_t size() const { return static_cast<std::size_t>(end() - begin()); }
    bool empty() const { return begin() == end(); }
    std::size_t count(int id) const {
        auto it = place(id);
        return it != end() && it->first == id ? 1 : 0;
    }
    // The configuration filed under the id, filed in its place first when there is none.
    ResidentCfg*& operator[](int id) const;
    iterator erase(iterator it) const;
    std::size_t erase(int id) const {
        auto it = place(id);
        if (it == end() || it->first != id) return 0;
        erase(it);
        return 1;
    }

private:
    // Where the id is filed or would be.
    iterator place(int id) const {
        return std::lower_bound(begin(), end(), id, [](const Entry& e, int key) { return e.first < key; });
    }

    HirePool* _pool;
    int _level;
};

// The configurations still drawable as candidates by level. One flat list, by level then id, with
// the end of each level's range: every load makes the pool again from the table, and a list and a
// node per level would take two allocations each. A level once filed stays, empty or not, as in a map.
class HirePool {
public:
    // Gives each level with its list.
    class iterator {
    public:
        iterator(HirePool* pool, std::size_t at) : _pool(pool), _at(at) {}
        std::pair<int, HireLevel> operator*() const {
            return {_pool->_levels[_at].level, HireLevel(*_pool, _pool->_levels[_at].level)};
        }
        iterator& operator++() {
            ++_at;
            return *this;
        }
        bool operator==(const iterator& o) const { return _at == o._at; }

    private:
        HirePool* _pool;
        std::size_t _at;
    };

    // The levels in order.
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, _levels.size()}; }
    bool empty() const { return _levels.empty(); }
    void clear() {
        _levels.clear();
        _entries.clear();
    }
    bool contains(int level) const {
        const auto r = at(level);
        return r != _levels.end() && r->level == level;
    }
    // The level's list, filed empty first when the pool has no such level.
    HireLevel operator[](int level) {
        file(level);
        return HireLevel(*this, level);
    }
    // Fills the pool with the configurations of the table, in id order, that drawable accepts;
    // drawable is asked once for each, in the table's order.
    template <class Table, class Drawable>
    void assign(const Table& table, Drawable drawable);

private:
    friend class HireLevel;
    struct Range {
        int level;
        std::size_t end;
    };
    // A table's levels are a few: they stay in the pool itself.
    using Ranges = InlineVector<Range, 8>;
    // A load's drawable configurations, gathered before they are laid out: a table of the usual
    // size keeps them on the stack.
    struct Candidate {
        int id;
        ResidentCfg* cfg;
    };
    using Drawn = InlineVector<Candidate, 64>;

    const Range* at(int level) const {
        return std::lower_bound(_levels.begin(), _levels.end(), level,
                                [](const Range& r, int key) { return r.level < key; });
    }
    std::size_t startOf(const Range* r) const { return r == _levels.begin() ? 0 : std::prev(r)->end; }
    // An empty range for the level, at its place, when the pool has none.
    void file(int level);
    // The ends of the level's range and every later one move by the change of its size.
    void moveEnds(int level, std::ptrdiff_t by);
    // Lays the drawn configurations, in id order, out level by level.
    void layOut(Drawn& drawn, int lowest, int highest);

    Ranges _levels;
    std::vector<HireLevel::Entry> _entries;
};

template <class Table, class Drawable>
void HirePool::assign(const Table& table, Drawable drawable) {
    clear();
    // Each configuration is asked once, in the table's id order; the span of their levels tells
    // layOut how to count them.
    Drawn drawn;
    int lowest = std::numeric_limits<int>::max();
    int highest = std::numeric_limits<int>::min();
    for (auto& [id, cfg] : table) {
        if (!drawable(id, cfg)) continue;
        drawn.push_back({id, cfg});
        lowest = std::min(lowest, cfg->level);
        highest = std::max(highest, cfg->level);
    }
    if (!drawn.empty()) layOut(drawn, lowest, highest);
}

inline HireLevel::iterator HireLevel::begin() const {
    auto r = _pool->at(_level);
    if (r == _pool->_levels.end() || r->level != _level) return _pool->_entries.end();
    return _pool->_entries.begin() + static_cast<std::ptrdiff_t>(_pool->startOf(r));
}

inline HireLevel::iterator HireLevel::end() const {
    auto r = _pool->at(_level);
    if (r == _pool->_levels.end() || r->level != _level) return _pool->_entries.end();
    return _pool->_entries.begin() + static_cast<std::ptrdiff_t>(r->end);
}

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
    HirePool hirePool;
    // The candidates of the recruitment not yet decided, owned here until hired or let go.
    std::vector<std::unique_ptr<ResidentInfo>> employingResidents;

private:
    void returnToPool(ResidentCfg* cfg);
    // employResidents, giving the residents placed, in the list's order.
    std::vector<ResidentInfo*> placeResidents(std::vector<std::unique_ptr<ResidentInfo>>& list);
};
