#include "mining/MiningInfo.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "kit/OutsideValue.h"
#include "mining/ListAt.h"
#include "mining/MiningStatus.h"
#include "player/Models.h"

namespace {

// Whole seconds, the unit shared by the leave time, the expiry of miners and the stamina
// countdown.
std::int64_t nowSeconds() { return engine::Clock::instance().nowMillis() / 1000; }

// One shared table that lives as long as the program, since the table getters return references
// and _currentTable keeps an address.
const MiningInfo::MineralTable& emptyTable() {
    static const MiningInfo::MineralTable table;
    return table;
}

// The configured mineralRowCount is used as the number of cells in one row; the number of rows is
// kRowCount. Without a configuration, or with a negative figure, rows have no cells.
int rowLength() { return Configures::mining ? std::max(0, Configures::mining->mineralRowCount) : 0; }

// The packaged default miner, parsed again only when the file's bytes changed (an update may bring
// another): every load of a pit makes the default miner from it.
const rapidjson::Document* packagedDefaultMiner() {
    static std::string kept;
    static JsonLoader::DocumentPtr doc;
    thread_local std::string bytes;
    if (!engine::Files::instance().readWithin(MiningInfo::kDefaultMinerFile, JsonLoader::kMaxFileBytes, bytes))
        return nullptr;
    if (!doc || bytes != kept) {
        doc = JsonLoader::parseBytes(bytes, kit::fileKey());
        kept = bytes;
    }
    return doc.get();
}

}  // namespace

// Returned by reference so that a caller can assign another source, which the next initDefault
// then uses. While it is empty, initDefault falls back to JsonLoader::parse.
MiningInfo::DocumentSource& MiningInfo::defaultMinerSource() {
    static DocumentSource source;
    return source;
}

// Entry 0 of the configured tables fills the field for automatic digging. A table that was not
// loaded counts as empty, so callers need no null check.
const MiningInfo::MineralTable& MiningInfo::normalTable() {
    return Configures::mineralCfgs[0] ? *Configures::mineralCfgs[0] : emptyTable();
}

// Entry 1 fills the field in manual and crazy mode. generateMinerals recognises it by address, so
// pass this reference on and not a copy of the table.
const MiningInfo::MineralTable& MiningInfo::specialTable() {
    return Configures::mineralCfgs[1] ? *Configures::mineralCfgs[1] : emptyTable();
}

// A null entry weighs nothing here and in the draw of generateMinerals. Both must treat it alike,
// or the roll's range would no longer match the walk over the weights.
int MiningInfo::totalWeight(const MineralTable& table) {
    int total = 0;
    for (auto& [id, cfg] : table) total += cfg ? cfg->p : 0;
    return total;
}

MiningInfo::MiningInfo() : _rowLength(rowLength()) {}

void MiningInfo::makePool() {
    if (!_pool.empty()) return;
    _matrix.reserve(kRowCount);
    _pool.resize(kRowCount);
    for (auto& row : _pool) {
        for (int j = 0; j < _rowLength; ++j) row.push_back(std::make_unique<MineralInfo>(this));
    }
}

// Timers stop first because their callbacks hold this object's bare address.
MiningInfo::~MiningInfo() {
    stopTimer();
    stopModeTimers();
    // The miners let go of their minerals before the pool goes.
    _workingMiners.clear();
    _miners.clear();
    _ownMiner.reset();
    // The default miner also stands in this list but belongs to its unique_ptr, so deleting it
    // here would free it twice.
    for (MinerInfo* friendMiner : _friendsMiners)
        if (friendMiner != _defaultMiner.get()) delete friendMiner;
    _friendsMiners.clear();
    _defaultMiner.reset();
}

void MiningInfo::post(MiningStatus code, const MiningEvent& event) {
    NotificationManager::getInstance()->getImpl(code)->post(code, this, event);
}

// The leave time starts at the present, so a new pit has no time away to settle. A negative slot
// count from the table is taken as zero.
int MiningInfo::initWithConfigure() {
    _miners.clear();
    const int slots = Configures::miningCapCfg ? Configures::miningCapCfg->capacity_init : 0;
    _miners.resize(static_cast<std::size_t>(std::max(0, slots)));
    _leaveTime = nowSeconds();
    _sinew = Configures::system ? Configures::system->miningManualSinewMax : 0;
    _sinewRecoverLeftSecond = 0;
    initDefault();
    return 0;
}

// Works in two stages: the types are checked and the miners built in a local list first, then the
// fields are set. A false return therefore leaves the pit as it was. A missing number keeps its
// present value, but missing miners leave the pit without slots.
bool MiningInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    auto member = [&](const char* name) -> const rapidjson::Value* {
        auto it = value.FindMember(name);
        return it == value.MemberEnd() ? nullptr : &it->value;
    };
    const rapidjson::Value* deepValue = member("deep");
    const rapidjson::Value* minersValue = member("miners");
    const rapidjson::Value* leaveValue = member("leaveTime");
    const rapidjson::Value* sinewValue = member("sinew");
    const rapidjson::Value* countdownValue = member("sinewRecoverLeftSecond");
    // An absent member passes; only one that is present with another type rejects the save.
    auto notNumber = [](const rapidjson::Value* v) { return v && !v->IsNumber(); };
    if (notNumber(deepValue) || (minersValue && !minersValue->IsArray()) || notNumber(leaveValue) ||
        notNumber(sinewValue) || notNumber(countdownValue))
        return false;
    std::vector<std::unique_ptr<MinerInfo>> miners;
    if (minersValue) {
        for (auto& element : minersValue->GetArray()) {
            // An empty slot is saved as null, so anything but an object is read as one. Keeping it
            // preserves the positions: null followed by a miner gives a free slot 0 and an
            // occupied slot 1.
            if (!element.IsObject()) {
                miners.emplace_back();
                continue;
            }
            auto miner = std::make_unique<MinerInfo>();
            try {
                miner->initWithJson(element);
            } catch (const std::out_of_range& e) {
                // A friend caught from a game that knows figures this one does not: the slot stays.
                engine::logTag(engine::LogLevel::Warn, "mining", "saved miner not read (%s); slot left empty",
                               e.what());
                miners.emplace_back();
                continue;
            }
            // A miner without a figure could be neither drawn nor caught: its slot stays free.
            if (!miner->profile) {
                engine::logTag(engine::LogLevel::Warn, "mining", "saved miner %d has no profile; slot left empty",
                               miner->uid);
                miners.emplace_back();
                continue;
            }
            adopt(miner.get());
            miners.push_back(std::move(miner));
        }
    }
    dropSlotsPastCapacity(miners);
    // Every number here is mended into what play can reach: the depth only grows from a new pit's,
    // the leave time is not later than now, the stamina countdown runs within one recovery.
    constexpr int top = std::numeric_limits<int>::max();
    if (deepValue)
        if (auto deep = outside::inRange<int>(*deepValue, kNewDeep, top, "mining", "deep")) _deep = *deep;
    _miners = std::move(miners);
    if (leaveValue)
        if (auto leave = outside::inRange<std::int64_t>(*leaveValue, 0, nowSeconds(), "mining", "leaveTime"))
            _leaveTime = *leave;
    if (sinewValue)
        if (auto sinew = outside::inRange<int>(*sinewValue, 0, top, "mining", "sinew")) _sinew = *sinew;
    if (countdownValue) {
        // The longest countdown accepted is one full recovery. Without the system configuration
        // the accepted range shrinks to zero.
        const int recover = Configures::system ? std::max(0, Configures::system->miningManualSinewRecoverSec) : 0;
        if (auto left = outside::inRange<int>(*countdownValue, 0, recover, "mining", "sinewRecoverLeftSecond"))
            _sinewRecoverLeftSecond = *left;
    }
    initDefault();
    return true;
}

// The limit is the starting slots plus one for each price in the cost list; without that table
// nothing is dropped. With a limit of 4 and slots A, empty, B, empty, C, empty, the walk from the
// end removes the last two empty ones and stops at A, empty, B, C.
void MiningInfo::dropSlotsPastCapacity(std::vector<std::unique_ptr<MinerInfo>>& slots) {
    if (!Configures::miningCapCfg) return;
    const std::size_t limit = static_cast<std::size_t>(std::max(0, Configures::miningCapCfg->capacity_init)) +
                              Configures::miningCapCfg->cost.size();
    if (slots.size() <= limit) return;
    engine::logTag(engine::LogLevel::Warn, "mining", "saved miners %zu slots out of [0, %zu]; set to %zu", slots.size(),
                   limit, limit);
    // Empty slots go first, from the end, so that no caught friend is lost while empty ones remain.
    for (std::size_t i = slots.size(); i-- > 0 && slots.size() > limit;)
        if (!slots[i]) slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
    // If the list is still too long here, no empty slot is left in it, and the miners at the end
    // are destroyed.
    slots.resize(std::min(slots.size(), limit));
}

bool MiningInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.member("deep", _deep);
    out.key("miners");
    out.startArray();
    for (auto& miner : _miners) {
        if (miner) miner->writeJson(out);
        else out.null();
    }
    out.endArray();
    out.member("leaveTime", static_cast<int64_t>(_leaveTime));
    out.member("sinew", _sinew);
    out.member("sinewRecoverLeftSecond", static_cast<int64_t>(_sinewRecoverLeftSecond));
    out.endObject();
    return true;
}

void MiningInfo::initDefault() {
    _ownMiner = std::make_unique<MinerInfo>();
    adopt(_ownMiner.get());
    {
        // The snapshot is a handful of members read once: a block on the stack holds it, where a
        // document would take its first 64 KiB from the heap at every load.
        alignas(std::max_align_t) char block[4096];
        rapidjson::MemoryPoolAllocator<> allocator(block, sizeof block);
        rapidjson::Value snapshot = Models::getSnapshot(allocator);
        _ownMiner->initWithJson(snapshot);
    }
    for (MinerInfo* f : _friendsMiners)
        if (f != _defaultMiner.get()) delete f;
    _friendsMiners.clear();
    _defaultMiner = std::make_unique<MinerInfo>();
    adopt(_defaultMiner.get());
    DocumentSource& source = defaultMinerSource();
    const std::unique_ptr<rapidjson::Document> given = source ? source(kDefaultMinerFile) : nullptr;
    const rapidjson::Document* doc = source ? given.get() : packagedDefaultMiner();
    if (doc) {
        try {
            _defaultMiner->initWithJson(*doc);
        } catch (const std::out_of_range& e) {
            engine::logTag(engine::LogLevel::Error, "mining", "default miner not read: %s", e.what());
            _defaultMiner = std::make_unique<MinerInfo>();
            adopt(_defaultMiner.get());
        }
    }
    _defaultMiner->uid = MinerInfo::kDefaultMinerUid;
    _friendsMiners.push_back(_defaultMiner.get());
}

// Field.

int MiningInfo::generateMinerals(const MineralTable& table) {
    makePool();
    _currentTable = &table;
    const int n = static_cast<int>(_matrix.size());
    const int k = kRowCount - n;
    for (int i = 0; i < k; ++i) _matrix.emplace_back();
    const bool special = &table == &specialTable();
    const int total = totalWeight(table);
    for (int i = kRowCount - 1; i >= 0; --i) {
        const int s = i - k;
        if (s >= 0 && !_matrix[static_cast<std::size_t>(s)].empty()) {
            for (MineralInfo* mineral : _matrix[static_cast<std::size_t>(s)])
                if (mineral) mineral->setRow(i);
            std::swap(_matrix[static_cast<std::size_t>(i)], _matrix[static_cast<std::size_t>(s)]);
            std::swap(_pool[static_cast<std::size_t>(i)], _pool[static_cast<std::size_t>(s)]);
            continue;
        }
        auto& row = _matrix[static_cast<std::size_t>(i)];
        row.clear();
        auto& poolRow = _pool[static_cast<std::size_t>(i)];
        for (std::size_t j = 0; j < poolRow.size(); ++j) {
            long r = Utils::getRandomNumber(1, total);
            MineralCfg* chosen = nullptr;
            for (auto& [id, cfg] : table) {
                r -= cfg ? cfg->p : 0;
                if (r < 1) {
                    chosen = cfg;
                    break;
                }
            }
            MineralInfo* mineral = poolRow[j].get();
            mineral->reset();
            if (!chosen) {
                // The cell stays empty; its column keeps its place in the row.
                row.push_back(nullptr);
                continue;
            }
            mineral->initWithCfg({static_cast<float>(j), static_cast<float>(i)}, chosen, special);
            row.push_back(mineral);
        }
    }
    return k;
}

// Two passes: the miners are set idle while their minerals are still intact, and only then are the
// minerals reset. The objects remain in _pool for the next field.
void MiningInfo::destroyMinerals() {
    for (auto& row : _matrix) {
        for (MineralInfo* mineral : row) {
            if (!mineral) continue;
            if (MinerInfo* miner = mineral->getMiner()) miner->setIdel();
        }
    }
    for (auto& row : _matrix)
        for (MineralInfo* mineral : row)
            if (mineral) mineral->reset();
    _matrix.clear();
}

// Empties the cell, and removes the row once it holds nothing but nulls, which counts as one step
// deeper. Cells left empty by the draw do not hold a row up. A mineral that is not in the field is
// ignored. Refilling is left to the caller.
void MiningInfo::destroyMineral(MineralInfo* mineral) {
    if (!mineral) return;
    const int y = mineral->getRow();
    if (y < 0 || y >= static_cast<int>(_matrix.size())) return;
    auto& row = _matrix[static_cast<std::size_t>(y)];
    auto it = std::find(row.begin(), row.end(), mineral);
    if (it == row.end()) return;
    *it = nullptr;
    mineral->reset();
    if (std::all_of(row.begin(), row.end(), [](MineralInfo* m) { return m == nullptr; })) {
        _matrix.erase(_matrix.begin() + y);
        _deep = outside::addSaturated(_deep, 1);
    }
}

// One blow at a mineral. In automatic mode the caller receives the reward and owns it; in manual
// and crazy mode it goes into _manualRewards and the result is null, so null does not mean that
// the mineral still stands.
std::unique_ptr<RewardCfg> MiningInfo::scoopMineral(MinerInfo* miner, MineralInfo* mineral) {
    if (!mineral) return nullptr;
    std::unique_ptr<RewardCfg> reward = mineral->scoop();
    // A broken mineral goes whether or not it held a reward: a face row must always clear.
    if (!reward && mineral->getHP() >= 1) return nullptr;
    // Comes before destroyMineral because the event sent from there carries the mineral, which is
    // reset right after.
    if (reward && getIsManualScoop()) addManualReward(miner, mineral, std::move(reward));
    const int deepBefore = _deep;
    destroyMineral(mineral);
    // A greater depth is the sign that the row was cleared. The digger's mode then decides which
    // table fills the new row.
    if (_deep > deepBefore) {
        const bool manual = miner && miner->getScoopState() != MinerScoopState_Auto;
        const MineralTable& table = manual ? specialTable() : normalTable();
        // Miners seeking or digging are stopped before the rows shift under them, while one
        // waiting with a reward is left alone. resumeScoop sends idle miners out again. The loop
        // runs over a copy so that a change to the working list cannot break it.
        const std::vector<MinerInfo*> working = _workingMiners;
        for (MinerInfo* m : working) {
            if (!m) continue;
            if (m->getWorkState() == MinerWorkState_Searching || m->getWorkState() == MinerWorkState_Scooping)
                m->setIdel();
        }
        ModelBaseInfo::_bDirty = true;
        post(MiningStatus_RowsGenerated, {.value = generateMinerals(table)});
    }
    return reward;
}

// Picks the next target from the face row, or null if there is none. Only a mineral without a
// miner is offered in manual and automatic mode.
MineralInfo* MiningInfo::getValidMineral(MinerInfo* miner) {
    if (_matrix.empty()) return nullptr;
    const auto& face = _matrix.back();
    if (miner && miner->getScoopState() == MinerScoopState_Crazy) {
        // Crazy mode aims at one fixed column, 3 with six rows, whether or not a miner is already
        // on it, since scoopWholeRowMinerals digs the whole row of the target.
        const std::size_t column = _matrix.size() / 2;
        return column < face.size() ? face[column] : nullptr;
    }
    std::vector<MineralInfo*> free;
    for (MineralInfo* mineral : face)
        if (mineral && !mineral->getMiner()) free.push_back(mineral);
    if (free.empty()) return nullptr;
    // The player's miner works through the row in column order; automatic miners spread out at
    // random.
    if (miner && miner->getScoopState() == MinerScoopState_Manual) return free.front();
    const long i = Utils::getRandomNumber(0, static_cast<long>(free.size()) - 1);
    return free[static_cast<std::size_t>(i)];
}

// x is the column and y the row. The signs are tested on the floats because a cast turns -0.5 into
// 0, which would pass as a valid cell. A dug cell gives null just as a position outside the field
// does.
MineralInfo* MiningInfo::getMineral(const engine::Vec2& position) const {
    const int x = static_cast<int>(position.x);
    const int y = static_cast<int>(position.y);
    if (position.x < 0 || position.y < 0 || y >= static_cast<int>(_matrix.size())) return nullptr;
    const auto& row = _matrix[static_cast<std::size_t>(y)];
    if (x >= static_cast<int>(row.size())) return nullptr;
    return row[static_cast<std::size_t>(x)];
}

// Width in cells, taken from the first row, and height in rows.
engine::Size MiningInfo::getMineralMatrixSize() const {
    const float width = _matrix.empty() ? 0.0F : static_cast<float>(_matrix.front().size());
    return {width, static_cast<float>(_matrix.size())};
}

// Miners.

void MiningInfo::resetMiners(const std::vector<MinerInfo*>& miners, MinerScoopState state) {
    // A box a miner holds (also one found while the pit was closed) stays for the player's tap:
    // changing mode or entering the pit does not take it away.
    const std::vector<MinerInfo*> old = _workingMiners;
    for (MinerInfo* m : old) {
        if (!m) continue;
        // The reward is taken out before setIdel and put back after it, so that going idle cannot
        // discard it.
        std::unique_ptr<RewardCfg> kept = m->takeWaitingReward();
        m->setIdel();
        m->setWaitingReward(std::move(kept));
    }
    _workingMiners.clear();
    for (MinerInfo* m : miners) {
        if (!m) continue;
        m->setScoopState(state);
        std::unique_ptr<RewardCfg> kept = m->takeWaitingReward();
        m->setIdel();
        m->setWaitingReward(std::move(kept));
        _workingMiners.push_back(m);
        if (state == MinerScoopState_Auto) m->showWaitingReward();
    }
    post(MiningStatus_MinersChanged, {.miners = &_workingMiners});
}

// The field has to exist before the miners look for a target. Empty slots are passed as null and
// skipped by resetMiners, and a miner with a box waits for the player instead of digging.
void MiningInfo::startAutoScoop() {
    generateMinerals(normalTable());
    std::vector<MinerInfo*> slots;
    for (auto& m : _miners) slots.push_back(m.get());
    resetMiners(slots, MinerScoopState_Auto);
    const std::vector<MinerInfo*> working = _workingMiners;
    for (MinerInfo* m : working)
        if (m && m->getWorkState() != MinerWorkState_RewardWaiting) m->searchMineral();
}

// Touches idle miners only, so it can be called while others are digging or waiting with a box.
void MiningInfo::resumeScoop() {
    const std::vector<MinerInfo*> working = _workingMiners;
    for (MinerInfo* m : working)
        if (m && m->getWorkState() == MinerWorkState_Idel) m->searchMineral();
}

// The first empty slot takes the miner, which is built from the snapshot and independent of the
// friends list.
bool MiningInfo::catchMiner(const UserSnapshotInfo& snapshot) {
    // A snapshot without an avatar cannot be drawn or saved as a miner.
    if (!snapshot.profile) return false;
    auto slot = std::find(_miners.begin(), _miners.end(), nullptr);
    if (slot == _miners.end()) return false;
    auto miner = std::make_unique<MinerInfo>();
    adopt(miner.get());
    miner->initWithUserSnapshot(snapshot);
    miner->setCatched();
    MinerInfo* caught = miner.get();
    *slot = std::move(miner);
    // During a manual round the miner only takes its slot, because a second working miner would
    // make getIsManualScoop false. It starts to dig with the next startAutoScoop.
    if (!getIsManualScoop()) {
        caught->setScoopState(MinerScoopState_Auto);
        _workingMiners.push_back(caught);
        caught->searchMineral();
        post(MiningStatus_MinersChanged, {.miners = &_workingMiners});
    }
    ModelBaseInfo::_bDirty = true;
    return true;
}

// Frees the slot but keeps it for another catch. The miner is destroyed here, so the caller's
// pointer is invalid afterwards; a miner that is in no slot is left untouched.
void MiningInfo::releaseMiner(MinerInfo* miner) {
    if (!miner) return;
    auto slot = std::find_if(_miners.begin(), _miners.end(), [miner](auto& m) { return m.get() == miner; });
    if (slot == _miners.end()) return;
    // The working list must drop the pointer before the slot destroys the miner.
    _workingMiners.erase(std::remove(_workingMiners.begin(), _workingMiners.end(), miner), _workingMiners.end());
    slot->reset();
    // Saved at once: a released friend must not come back with the next start.
    ModelBaseInfo::_bDirty = true;
    post(MiningStatus_MinersChanged, {.miners = &_workingMiners});
}

bool MiningInfo::isAbleToCatch() const { return std::find(_miners.begin(), _miners.end(), nullptr) != _miners.end(); }

// Slots can be bought as long as prices remain: 3 starting slots and 5 prices allow 8.
bool MiningInfo::isAbleToExpand() const {
    if (!Configures::miningCapCfg) return false;
    const auto limit = static_cast<std::size_t>(std::max(0, Configures::miningCapCfg->capacity_init)) +
                       Configures::miningCapCfg->cost.size();
    return _miners.size() < limit;
}

// The price index is the number of slots already bought: 4 slots with 3 to start with give index
// 1, the second price. At the limit the index lies past the last price, so ask isAbleToExpand
// first.
int MiningInfo::getExpandCost() const {
    if (!Configures::miningCapCfg) throw std::out_of_range(kCfgKeyNotFound);
    // A pit with fewer slots than a new one (the table changed since) pays the first price.
    const long index = std::max(0L, static_cast<long>(_miners.size()) - Configures::miningCapCfg->capacity_init);
    return listAt(Configures::miningCapCfg->cost, index);
}

void MiningInfo::expandMinerCapacity() {
    _miners.emplace_back();
    post(MiningStatus_SlotAdded, {.slots = &_miners});
}

// Adds a null entry to the working list, not a slot, which is one reason why the loops over that
// list test each pointer.
void MiningInfo::expandMiner() {
    _workingMiners.push_back(nullptr);
    ModelBaseInfo::_bDirty = true;
    post(MiningStatus_SlotAdded, {.miners = &_workingMiners});
}

// Measured against catchMinerMax, independently of the price list that isAbleToExpand goes by.
bool MiningInfo::getIsAbleToExpandMinerCapacity() const {
    return Configures::mining && static_cast<int>(_miners.size()) < Configures::mining->catchMinerMax;
}

bool MiningInfo::getMinerIsWorking(int uid) const {
    return std::any_of(_workingMiners.begin(), _workingMiners.end(),
                       [uid](MinerInfo* m) { return m && m->uid == uid; });
}

// True for exactly one working miner outside automatic mode, so crazy mode counts as manual too. A
// single caught miner digging automatically does not.
bool MiningInfo::getIsManualScoop() const {
    return _workingMiners.size() == 1 && _workingMiners.front() &&
           _workingMiners.front()->getScoopState() != MinerScoopState_Auto;
}

// Replaces the catchable friends, with the default miner kept in front. The earlier friend objects
// are deleted, so pointers to them must not be kept across this call. A value that is not an array
// leaves the default miner alone in the list.
void MiningInfo::setFriendsMiner(const rapidjson::Value& value) {
    for (MinerInfo* f : _friendsMiners)
        if (f != _defaultMiner.get()) delete f;
    _friendsMiners.clear();
    if (_defaultMiner) _friendsMiners.push_back(_defaultMiner.get());
    if (!value.IsArray()) return;
    for (auto& element : value.GetArray()) {
        auto miner = std::make_unique<MinerInfo>();
        adopt(miner.get());
        try {
            if (!miner->initWithJson(element)) continue;
        } catch (const std::out_of_range&) {
            // Another player's snapshot naming what our tables lack is left out.
            continue;
        }
        // The list owns its friends through bare pointers; ownership passes only once a miner has
        // been read in full, so a rejected one frees itself.
        _friendsMiners.push_back(miner.release());
    }
}

// Stopping first keeps a repeated call from leaving two timers, which would recover stamina at
// double speed.
void MiningInfo::startTimer() {
    stopTimer();
    _timerId =
        TimerManager::getInstance()->alloc([this](void*) { onTimer(); }, 1.0F, 0.0F, TimerManager::REPEAT_FOREVER);
}

void MiningInfo::stopTimer() {
    if (_timerId) TimerManager::getInstance()->stop(_timerId);
    _timerId = 0;
}

// Moves the leave time along with the clock, so it marks the last moment the pit was running. The
// step of 1 given to updateSinew relies on the timer's interval of one second.
void MiningInfo::onTimer() {
    const std::int64_t now = nowSeconds();
    _leaveTime = now;
    updateSinew(1);
    // Expired miners are gathered first, since releaseMiner empties slots and notifies listeners,
    // which should not happen in the middle of the walk.
    std::vector<MinerInfo*> expired;
    for (auto& m : _miners)
        if (m && m->getExpire() <= now) expired.push_back(m.get());
    for (MinerInfo* m : expired) releaseMiner(m);
}

// The model's own tool table.

std::map<int, std::unique_ptr<MiningToolInfo>>& MiningInfo::getMiningTools() {
    if (_tools.empty() && Configures::miningTools) {
        for (auto& [id, cfg] : *Configures::miningTools) _tools[id] = std::make_unique<MiningToolInfo>(id, 0);
    }
    return _tools;
}

// An unknown id or a refused upgrade changes nothing and sends no event.
void MiningInfo::upgradeMiningTool(int id) {
    auto& tools = getMiningTools();
    auto it = tools.find(id);
    if (it != tools.end() && it->second->upgrade()) post(MiningStatus_ToolUpgraded);
}
