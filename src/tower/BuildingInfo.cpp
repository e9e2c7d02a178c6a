/*
 * Keeps the floor list in step with what hangs on it: the next floor's price, the decoration
 * stage, the shops' cooperation runs and the designs on offer. A load builds the floors from JSON,
 * settles the residents into them and derives the rest from the list. Afterwards a floor turns
 * from rough to decorating to finished as one object replaces another at the same place. Place i
 * holds the floor numbered i + 1, and the lookups and replacements rely on that. The methods that
 * replace a floor change the model first, then post the status while both floors still live, and
 * free or hand over the old one last.
 */
#include "tower/BuildingInfo.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Log.h"
#include "framework/NotificationManager.h"
#include "framework/Uid.h"
#include "framework/Utils.h"
#include "tower/ResidentInfo.h"
#include "kit/OutsideValue.h"
#include "tower/TowerModel.h"
#include "tower/PlayerAccount.h"
#include "tower/ResidentRegister.h"

namespace {

// A fascia design is known by its record's class, not by its kind, so callers test this beside the
// kind. A null record gives false.
bool isFascia(const FloorCfg* cfg) { return dynamic_cast<const FasciaFloorCfg*>(cfg) != nullptr; }

// The pointer must have become void* from a FloorInfoBase*, because the static_cast restores just
// that type. Only then can the dynamic_cast find the real kind of floor, and it gives null for
// another kind.
template <typename T>
T* floorAs(void* floor) {
    return dynamic_cast<T*>(static_cast<FloorInfoBase*>(floor));
}

}  // namespace

// Built at the first call and shared from then on. The first filter applies to floors of whatever
// kind; the other three answer false for a floor that is not a shop.
const std::vector<BuildingInfo::FloorFilter>& BuildingInfo::todoFilters() {
    static const std::vector<BuildingInfo::FloorFilter> table = {
        [](void* f) { return !static_cast<FloorInfoBase*>(f)->getIsActivated(); },
        [](void* f) {
        auto* shop = floorAs<ShopInfo>(f);
        return shop && shop->getState() == ShopState::Finished;
        },
        [](void* f) {
        auto* shop = floorAs<ShopInfo>(f);
        return shop && shop->getState() == ShopState::Ready;
    },
                                                        [](void* f) {
        auto* shop = floorAs<ShopInfo>(f);
        return shop && shop->getState() == ShopState::NoWorkers;
    },
        };
    return table;
}

BuildingInfo::BuildingInfo() : _uid(nextUid()) {}

// The observer goes first, so that no finished decoration reaches a tower being torn down. The
// shared pointer is cleared only while it still names this tower, since another may have taken its
// place.
BuildingInfo::~BuildingInfo() {
    NotificationManager::getInstance()->removeObserver(DecoratingFloorStatus_Finished, this);
    for (FloorInfoBase* f : _floors) delete f;
    for (auto& [type, list] : _buildable) {
        for (BuildableFloorInfo* b : list) dropDesign(b);
    }
    delete _elevator;
    if (TowerModel::building == this) TowerModel::building = nullptr;
}

// Gives a floor that is not yet filled and belongs to the caller. The type is often cast from a
// table's kind number, so a number with no class here ends in null, which callers have to check.
FloorInfoBase* BuildingInfo::createFloorInfo(FloorType type) {
    switch (type) {
    case FloorType_Shop: return new ShopInfo();
    case FloorType_House: return new HouseInfo();
    case FloorType_Rough: return new RoughInfo();
    case FloorType_Decorating: return new DecoratingFloorInfo();
    case FloorType_Warehouse: return new WarehouseInfo();
    case FloorType_VIPRoom: return new VIPRoomInfo();
    }
    return nullptr;
}

// Stage, price, cooperation runs and buildable designs are left out, because a load works them out
// from the floors. floorTotal is written for other readers of the save; initWithJson does not look
// at it.
bool BuildingInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.member("roofId", _roofId);
    out.member("basementId", _basementId);
    if (_elevator) {
        out.key("elevator");
        _elevator->writeJson(out);
    }
    out.key("floors");
    out.startArray();
    for (FloorInfoBase* f : _floors) f->writeJson(out);
    out.endArray();
    out.member("floorTotal", getFloorCount());
    out.endObject();
    return true;
}

// Members are taken in the order they were saved, and one that is absent leaves its field as it
// was. A value that is not an object returns false before anything has changed; a floor without a
// usable design throws out of here.
bool BuildingInfo::initWithJson(const rapidjson::Value& value) {
    // A save (the own, a friend's or the server's copy) is outside input: every number that selects
    // a record, indexes a table or counts against one is checked here and in the floors', the
    // elevator's and the residents' readers, against the tables it indexes. Out of range it becomes
    // the nearest sound value (a count into a row the row's range, a level the table's nearest
    // level, a place naming a resident the register lacks an empty place, a resident of a design
    // the tables lack skipped), with one log line naming the member and the value: no single value
    // may end or freeze the game. A floor whose design the tables lack cannot be skipped without
    // moving every floor above it and losing what the player built: that save cannot be built.
    if (!value.IsObject()) return false;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "roofId") {
            _roofId = outside::toInteger<int>(m.value).value_or(_roofId);
        } else if (name == "basementId") {
            // 0 and 1 are the two states activateBasement moves between.
            _basementId = outside::inRange<int>(m.value, 0, 1, "tower", "basementId").value_or(_basementId);
        } else if (name == "elevator") {
            delete _elevator;
            _elevator = new ElevatorInfo();
            _elevator->initWithJson(m.value);
        } else if (name == "floors" && m.value.IsArray()) {
            for (FloorInfoBase* f : _floors) delete f;
            // The list gets its full size in nulls first, so a floor that throws while being read
            // leaves a list whose entries can all be deleted.
            _floors.assign(m.value.Size(), nullptr);
            // The stage goes by the floors that are not rough, the price by all floors: with five
            // floors, two of them rough, the stage is looked up at 3 and the price at 5.
            int notRough = 0;
            for (rapidjson::SizeType i = 0; i < m.value.Size(); ++i) {
                const int number = static_cast<int>(i) + 1;
                readFloor(static_cast<std::size_t>(i), m.value[i]);
                FloorInfoBase* floor = _floors[i];
                // Residents find their floor by its number, so it is the floor's place, whatever was saved.
                if (floor->getNumber() != number) {
                    engine::logTag(engine::LogLevel::Warn, "tower", "saved floor number %d at place %d; set to %d",
                                   floor->getNumber(), number, number);
                    floor->setNumber(number);
                }
                if (floor->getFloorType() != FloorType_Rough) ++notRough;
            }
            // Waits until the whole list is read and numbered, because it clears the places of all
            // residents and lets the floors claim them anew.
            settleResidents();
            // Past the stage table's end the tower stays at its last stage, as decorating does.
            if (Configures::building && !Configures::building->empty() &&
                notRough > Configures::building->rbegin()->first) {
                _stage = Configures::building->rbegin()->second;
            } else {
                _stage = cfgAt(Configures::building, notRough);
            }
            const int count = getFloorCount();
            if (Configures::buildNewFloor && !Configures::buildNewFloor->empty() &&
                count > Configures::buildNewFloor->rbegin()->first) {
                // Past the table's end the last price holds, as in createRough, which stays on a
                // row that has no next.
                _price = Configures::buildNewFloor->rbegin()->second;
            } else {
                _price = cfgAt(Configures::buildNewFloor, count);
            }
        }
    }
    updateCooperateShopCount();

    // The lists must be emptied before the block is cleared: dropDesign tells the block's designs
    // from heap ones by address, and with an empty block it would delete pointers into it.
    for (auto& [type, list] : _buildable) {
        for (BuildableFloorInfo* b : list) dropDesign(b);
        list.clear();
    }
    _loadedDesigns.clear();
    // A design is unlocked when its unlock value is at most the price row's id: at id 12 a design
    // with unlock 12 is open and one with 13 is locked. Without a price the key is 0.
    const int priceKey = _price ? _price->id : 0;
    if (Configures::floors) {
        const std::vector<FloorCfg*> built = designsInTower();
        // The binary search needs the same std::less order that designsInTower sorted by.
        auto offered = [&built](const FloorCfg* cfg) {
            return (cfg->kind == FloorType_Shop || cfg->kind == FloorType_House) && !isFascia(cfg) &&
                   !std::binary_search(built.begin(), built.end(), cfg, std::less<>());
        };
        // Asked once a design: the designs offered are counted before any is held (the lists hold
        // them by address), then taken in the table's order. The scratch keeps its memory.
        static std::vector<FloorCfg*> offeredNow;
        offeredNow.clear();
        for (auto& [id, cfg] : *Configures::floors)
            if (offered(cfg)) offeredNow.push_back(cfg);
        _loadedDesigns.reserve(offeredNow.size());
        for (FloorCfg* cfg : offeredNow) {
            if (auto* list = getBuildableVector(cfg)) {
                // Clearing a list keeps its capacity, so a later load of the same tower finds the
                // room and reserves nothing.
                if (list->capacity() == 0) list->reserve(Configures::floors->size());
                list->push_back(&_loadedDesigns.emplace_back(cfg, priceKey >= cfg->unlock));
            }
        }
    }
    sortBuildable();

    auto* impl = NotificationManager::getInstance()->getImpl(DecoratingFloorStatus_Finished);
    // A second load of the same tower would otherwise register it twice. The observer is what
    // leads from a decoration's end to decoratedFloor.
    impl->removeObserver(this);
    impl->addObserver(
        DecoratingFloorStatus_Finished,
        [this](const DecoratingFloorStatus&, DecoratingFloorInfo* sender, const NoPayload&) { decoratedFloor(sender); },
        this, nullptr, PRIORITY_MODEL);
    return true;
}

// The saved design decides the class of the floor, so it is looked up before the floor exists. The
// log counts from one: place 0 is reported as floor 1.
void BuildingInfo::readFloor(std::size_t place, const rapidjson::Value& element) {
    FloorCfg* design = FloorInfoBase::savedDesign(element);
    if (!design) {
        const rapidjson::Value* id = element.IsObject() && element.HasMember("cfgId") ? &element["cfgId"] : nullptr;
        engine::logTag(engine::LogLevel::Error, "tower", "saved floor %zu cfgId %s not in the floor table", place + 1,
                       id ? outside::AsSaved(*id).text : "(none)");
        throw std::out_of_range(kCfgKeyNotFound);
    }
    FloorInfoBase* floor = createFloorInfo(static_cast<FloorType>(design->kind));
    if (!floor) throw std::out_of_range(kCfgKeyNotFound);
    // Held by the tower before it reads: a data error thrown meanwhile still frees it.
    _floors[place] = floor;
    floor->initWithJson(element);
}

// Works in three passes: remember and clear each resident's place, let the floors claim residents
// from the ground up, then log those whose place came out different. The two sets are passed from
// floor to floor, so a later floor can tell who has been taken already.
void BuildingInfo::settleResidents() {
    // The floors say who sleeps and works where; a resident's own saved numbers only repeat it.
    struct Place {
        int houseNumber, houseIndex, shopNumber;
        ShopWorkerPostion shopIndex;
        bool operator!=(const Place& o) const {
            return houseNumber != o.houseNumber || houseIndex != o.houseIndex || shopNumber != o.shopNumber ||
                   shopIndex != o.shopIndex;
        }
    };
    auto placeOf = [](const ResidentInfo* r) {
        return Place{r->houseNumber, r->houseIndex, r->shopNumber, r->shopIndex};
    };
    const std::vector<ResidentInfo*> hired = ResidentRegisterPort::get().residents();
    std::vector<Place> saved;
    for (ResidentInfo* r : hired) {
        // saved runs parallel to hired, index for index, which the comparison at the end depends
        // on.
        saved.push_back(placeOf(r));
        // Floor numbers start at 1 and bed indexes at 0, so 0 and -1 mean no place. A resident
        // whom no floor claims keeps these values.
        r->houseNumber = 0;
        r->houseIndex = -1;
        r->shopNumber = 0;
        r->shopIndex = ShopWorkerPostion_None;
    }
    std::set<const ResidentInfo*> housed;
    std::set<const ResidentInfo*> employed;
    for (FloorInfoBase* f : _floors) {
        if (auto* house = dynamic_cast<HouseInfo*>(f)) house->settleBeds(housed);
        else if (auto* shop = dynamic_cast<ShopInfo*>(f)) shop->settleWorkers(employed);
    }
    // A resident saved with house 4 but held by the house on floor 5 is logged here with both
    // places; one whose numbers already agreed stays silent.
    for (std::size_t i = 0; i < hired.size(); ++i) {
        const Place now = placeOf(hired[i]);
        if (now != saved[i]) {
            engine::logTag(
                engine::LogLevel::Warn, "tower",
                "saved resident %d houseNumber %d houseIndex %d shopNumber %d shopIndex %d; set to %d %d %d %d "
                "as its floors hold it",
                hired[i]->getCfgId(), saved[i].houseNumber, saved[i].houseIndex, saved[i].shopNumber,
                static_cast<int>(saved[i].shopIndex), now.houseNumber, now.houseIndex, now.shopNumber,
                static_cast<int>(now.shopIndex));
        }
    }
}

// A decorating floor adds two entries, its own design and its target, hence the doubled reserve.
// Counting the target keeps a design that is under decoration from being offered again after a
// load.
std::vector<FloorCfg*> BuildingInfo::designsInTower() const {
    std::vector<FloorCfg*> designs;
    designs.reserve(_floors.size() * 2);
    for (FloorInfoBase* f : _floors) {
        designs.push_back(f->getFloorCfg());
        if (auto* decorating = dynamic_cast<DecoratingFloorInfo*>(f))
            designs.push_back(decorating->getTargetFloorCfg());
    }
    // std::less gives a total order even for pointers into unrelated objects, which the plain
    // operator does not promise.
    std::sort(designs.begin(), designs.end(), std::less<>());
    return designs;
}

// A design whose address lies between the block's first and last element belongs to _loadedDesigns
// and stays there until the block is cleared; others were made with new and are deleted. The
// emptiness test comes first because front and back need an element.
void BuildingInfo::dropDesign(BuildableFloorInfo* design) {
    const bool inBlock = !_loadedDesigns.empty() && std::less_equal<>()(&_loadedDesigns.front(), design) &&
                         std::less_equal<>()(design, &_loadedDesigns.back());
    if (!inBlock) delete design;
}

void BuildingInfo::sortBuildable() {
    for (auto& [type, list] : _buildable) std::sort(list.begin(), list.end(), floorSortFunc);
}

// It only ever opens designs and never locks one again. The lists are sorted afresh because the
// unlocked flag is the first sort key.
void BuildingInfo::unlockBuildable() {
    const int priceKey = _price ? _price->id : 0;
    for (auto& [type, list] : _buildable) {
        for (BuildableFloorInfo* b : list) {
            if (b->unlock <= priceKey) b->unlocked = true;
        }
    }
    sortBuildable();
}

// Adds a rough floor on top, which the tower owns; the pointer returned is for use, not for
// freeing. No payment is taken here.
RoughInfo* BuildingInfo::createRough() {
    auto* rough = new RoughInfo();
    // The count is read before the push, so a tower of seven floors numbers the new one 8.
    rough->initWithConfigure(getFloorCount() + 1, Configures::system->roughCfgId);
    _floors.push_back(rough);
    // The price has to move before unlockBuildable, which reads its id: if the next row's id is 8,
    // designs with unlock 8 open with this floor.
    if (_price && _price->next) _price = _price->next;
    unlockBuildable();
    ModelBaseInfo::_bDirty = true;
    postStatus(BuildingStatus_RoughCreated, this, {.floor = rough});
    postStatus(BuildingStatus_RoughAdded, this);
    return rough;
}

// Checks that the old floor really stands at its number and throws with the list untouched if not.
// It neither frees the old floor nor numbers the new one: the caller must have given the
// replacement the same number.
void BuildingInfo::replaceFloor(FloorInfoBase* old, FloorInfoBase* replacement) {
    const int number = old->getNumber();
    if (number < 1 || number > getFloorCount() || _floors[static_cast<std::size_t>(number - 1)] != old) {
        throw std::out_of_range("floor number outside the tower");
    }
    _floors[static_cast<std::size_t>(number - 1)] = replacement;
}

// Both arguments may be gone on return: the rough floor is deleted, and the design is freed if it
// was a heap object. Without a stage it throws before anything is made.
DecoratingFloorInfo* BuildingInfo::decorateRough(RoughInfo* rough, BuildableFloorInfo* design) {
    if (!_stage) throw std::out_of_range(kCfgKeyNotFound);
    // Read now, because the design may be freed below while its target is still needed.
    FloorCfg* target = design->cfg;
    auto* decorating = new DecoratingFloorInfo();
    decorating->initWithConfigure(rough->getNumber(), Configures::system->decoratingFloorCfgId);
    try {
        replaceFloor(rough, decorating);
    } catch (...) {
        // The tower does not hold the new floor yet, so nobody else would free it when the rough
        // floor turns out not to be in the list.
        delete decorating;
        throw;
    }
    // Takes the current stage before it moves on. The step that follows agrees with a load, which
    // counts a decorating floor as not rough.
    decorating->setDecorateInfo(_stage, target);
    // At the table's last stage the pointer stays there rather than running past the end.
    if (_stage->next) _stage = _stage->next;
    if (auto* list = getBuildableVector(target)) {
        auto it = std::find(list->begin(), list->end(), design);
        if (it != list->end()) {
            list->erase(it);
            dropDesign(design);
        }
    }
    ModelBaseInfo::_bDirty = true;
    postStatus(BuildingStatus_DecorateStarted, this, {.floor = rough, .successor = decorating});
    delete rough;
    return decorating;
}

// Swaps in the finished floor under the same number. The stage stays, since it moved when the
// decoration began. A target kind without a class leaves the decorating floor standing.
void BuildingInfo::decoratedFloor(DecoratingFloorInfo* decorating) {
    if (!decorating) return;
    const int number = decorating->getNumber();
    // Only floors of this tower: a stale floor of a replaced tower must not be swapped in.
    if (number < 1 || number > getFloorCount() || _floors[static_cast<std::size_t>(number - 1)] != decorating) return;
    FloorCfg* target = decorating->getTargetFloorCfg();
    FloorInfoBase* finished = createFloorInfo(static_cast<FloorType>(target->kind));
    if (!finished) return;
    finished->initWithConfigure(number, target);
    replaceFloor(decorating, finished);
    updateCooperateShopCount();
    ModelBaseInfo::_bDirty = true;
    postStatus(BuildingStatus_DecorateFinished, this, {.floor = decorating, .successor = finished});
    // Freed only after the observers have seen both floors; the caller's pointer is dead from here
    // on.
    delete decorating;
}

// Throws for a floor that is not at its number in this tower. The old floor comes back as the
// caller's own, so it can still be read after the call and is freed when the result is dropped.
std::unique_ptr<FloorInfoBase> BuildingInfo::redecorateFloor(FloorInfoBase* floor, FloorCfg* cfg) {
    if (!cfg) cfg = Configures::system->roughCfgId;
    const int number = floor->getNumber();
    if (number < 1 || number > getFloorCount() || _floors[static_cast<std::size_t>(number - 1)] != floor) {
        throw std::out_of_range("floor number outside the tower");
    }
    if (auto* shop = dynamic_cast<ShopInfo*>(floor)) {
        // The workers are noted before the firing, as the posts no longer name them afterwards,
        // and their houses still have to be told.
        std::vector<ResidentInfo*> fired;
        for (ShopWorkerPostion post : {ShopWorkerPostion_Buyer, ShopWorkerPostion_Seller})
            if (ResidentInfo* worker = shop->getWorker(post)) fired.push_back(worker);
        shop->fireAllWorkers();
        // As the residents' own fire paths do: their houses show them at home again.
        for (ResidentInfo* worker : fired) HouseInfo::recordAtWork(*worker, false);
        // The material still waiting here stays the player's until its drop is picked up.
        if (!shop->getPendingStuff().empty())
            _turnedBackStuff[shop->getUid()] = shop->getPendingStuff().begin()->second;
    }
    FloorInfoBase* replacement = createFloorInfo(static_cast<FloorType>(cfg->kind));
    if (!replacement) throw std::out_of_range(kCfgKeyNotFound);
    replacement->initWithConfigure(number, cfg);
    replaceFloor(floor, replacement);
    updateCooperateShopCount();
    // The counterpart of the step in decorateRough; a stage with no prev stays where it is.
    if (_stage && _stage->prev) _stage = _stage->prev;

    FloorCfg* old = floor->getFloorCfg();
    // Only shop and house designs are ever offered for building.
    if (old && (old->kind == FloorType_Shop || old->kind == FloorType_House)) {
        if (auto* list = getBuildableVector(old)) {
            // Replacing a floor leaves the floor count alone, so the price, and with it the unlock
            // key, is the one from before.
            const int priceKey = _price ? _price->id : 0;
            auto* design = new BuildableFloorInfo(old, priceKey >= old->unlock);
            // Goes in before the first entry it sorts ahead of, which keeps the list ordered
            // without a full sort. Among unlocked designs costing 100 and 300, one costing 200
            // lands between them; with no such entry it goes to the end.
            auto at = std::find_if(list->begin(), list->end(),
                                   [&](BuildableFloorInfo* b) { return floorSortFunc(design, b); });
            list->insert(at, design);
        }
    }
    ModelBaseInfo::_bDirty = true;
    postStatus(BuildingStatus_Redecorated, this, {.floor = floor, .successor = replacement});
    return std::unique_ptr<FloorInfoBase>(floor);
}

int BuildingInfo::takeTurnedBackStuff(int shopUid) {
    auto it = _turnedBackStuff.find(shopUid);
    if (it == _turnedBackStuff.end()) return 0;
    const int id = it->second;
    _turnedBackStuff.erase(it);
    return id;
}

// Exchanges two floors and does not shift those between: moveFloor(2, 5) puts floor 2 at 5 and
// floor 5 at 2, while 3 and 4 stay. Both are renumbered at once to keep number and place equal,
// and the runs are rebuilt because neighbours changed.
void BuildingInfo::moveFloor(int a, int b) {
    const int count = getFloorCount();
    if (a < 1 || a > count || b < 1 || b > count) throw std::out_of_range("floor number outside the tower");
    std::swap(_floors[static_cast<std::size_t>(a - 1)], _floors[static_cast<std::size_t>(b - 1)]);
    _floors[static_cast<std::size_t>(a - 1)]->setNumber(a);
    _floors[static_cast<std::size_t>(b - 1)]->setNumber(b);
    updateCooperateShopCount();
    ModelBaseInfo::_bDirty = true;
    postStatus(BuildingStatus_FloorMoved, this, {.target = b, .source = a});
}

// One way and once: a second call returns without posting the status again.
void BuildingInfo::activateBasement() {
    if (_basementId != 0) return;
    _basementId = 1;
    postStatus(BuildingStatus_BasementActivated, this, {.basement = 1});
}

// Cuts the tower into runs of adjacent shops that belong to the cooperation group of the run's
// first shop. With A and B in one group and C outside it, the floors A, B, C, house, A give the
// runs A B, then C, then A. It must run after each change to which shops stand next to each other.
void BuildingInfo::updateCooperateShopCount() {
    std::vector<FloorInfoBase*> run;
    auto close = [&run]() {
        // Each member receives the whole run, itself included, so a shop left alone has its former
        // longer run overwritten. The cast holds because only shops are pushed.
        for (FloorInfoBase* f : run) static_cast<ShopInfo*>(f)->setCooperatingFloors(run);
        run.clear();
    };
    for (FloorInfoBase* f : _floors) {
        auto* shop = dynamic_cast<ShopInfo*>(f);
        if (!shop) {
            close();
            continue;
        }
        if (!run.empty()) {
            ShopCooperationCfg* group = static_cast<ShopInfo*>(run.front())->getCooperationCfg();
            // Membership is judged by design against the first shop's group. A first shop without
            // a group is closed off as a run of one.
            if (group && std::find(group->floor_coop.begin(), group->floor_coop.end(), shop->getFloorCfg()) !=
                             group->floor_coop.end()) {
                run.push_back(shop);
                continue;
            }
            close();
        }
        run.push_back(shop);
    }
    close();
}

// The filter receives each floor as a FloorInfoBase* turned into void*, the form floorAs expects.
// Matches keep the order of the floors, from the ground up.
std::vector<FloorInfoBase*> BuildingInfo::getFloors(const FloorFilter& filter) const {
    std::vector<FloorInfoBase*> out;
    for (FloorInfoBase* f : _floors) {
        if (filter(f)) out.push_back(f);
    }
    return out;
}

// A FloorType constant picks this overload, while a plain int picks the count by design id, so a
// kind held as int must be cast first.
int BuildingInfo::getFloorCount(FloorType type) const {
    return static_cast<int>(
        std::count_if(_floors.begin(), _floors.end(), [type](FloorInfoBase* f) { return f->getFloorType() == type; }));
}

// Compares the floor's own design and not the target of a decoration, so a design still being
// decorated is not counted as built.
int BuildingInfo::getFloorCount(int cfgId) const {
    return static_cast<int>(std::count_if(_floors.begin(), _floors.end(), [cfgId](FloorInfoBase* f) {
        return f->getFloorCfg() && f->getFloorCfg()->id == cfgId;
    }));
}

int BuildingInfo::getFloorCount(const FloorFilter& filter) const {
    return static_cast<int>(std::count_if(_floors.begin(), _floors.end(), [&](FloorInfoBase* f) { return filter(f); }));
}

bool BuildingInfo::getIsBuiltFloor(int cfgId) const { return getFloorCount(cfgId) > 0; }

FloorInfoBase* BuildingInfo::getFloor(int number) const {
    if (number < 1 || number > getFloorCount()) throw std::out_of_range("floor number outside the tower");
    return _floors[static_cast<std::size_t>(number - 1)];
}

FloorInfoBase* BuildingInfo::findFloor(int uid) const {
    if (uid == 0) return nullptr;
    for (FloorInfoBase* f : _floors) {
        if (f->getUid() == uid) return f;
    }
    return nullptr;
}

// A floor of another kind gives null, but a number outside the tower throws from getFloor. getShop
// behaves the same.
HouseInfo* BuildingInfo::getHouse(int number) const { return dynamic_cast<HouseInfo*>(getFloor(number)); }

ShopInfo* BuildingInfo::getShop(int number) const { return dynamic_cast<ShopInfo*>(getFloor(number)); }

WarehouseInfo* BuildingInfo::getWarehouse() const {
    for (FloorInfoBase* f : _floors) {
        if (auto* w = dynamic_cast<WarehouseInfo*>(f)) return w;
    }
    return nullptr;
}

VIPRoomInfo* BuildingInfo::getVIPRoom() const {
    for (FloorInfoBase* f : _floors) {
        if (auto* v = dynamic_cast<VIPRoomInfo*>(f)) return v;
    }
    return nullptr;
}

std::vector<ShopInfo*> BuildingInfo::getShopList() const {
    std::vector<ShopInfo*> out;
    for (FloorInfoBase* f : _floors) {
        auto* shop = dynamic_cast<ShopInfo*>(f);
        if (shop && shop->getIsActivated()) out.push_back(shop);
    }
    return out;
}

// Draws from all shops, including those not activated, which getShopList leaves out. With four
// shops it asks for a number from 0 to 3; with none it returns null before the draw.
ShopInfo* BuildingInfo::getRandomShop() const {
    std::vector<ShopInfo*> shops;
    for (FloorInfoBase* f : _floors) {
        if (auto* shop = dynamic_cast<ShopInfo*>(f)) shops.push_back(shop);
    }
    if (shops.empty()) return nullptr;
    return shops[static_cast<std::size_t>(Utils::getRandomNumber(0, static_cast<long>(shops.size()) - 1))];
}

bool BuildingInfo::getIsDecoratingFloor() const { return getFloorCount(FloorType_Decorating) > 0; }

// This is the stage row's id, not a count over the floors, so it stops rising at the table's last
// row.
int BuildingInfo::getValidFloorCount() const { return _stage ? _stage->id : 0; }

// Having exactly the price is enough: 500 gold buys a floor at 500. Without a price row the answer
// is false and the account is not asked.
bool BuildingInfo::getIsAbleToBuildFloor() const {
    return _price && PlayerAccountPort::get().resourceCount(ResourceId_Gold) >= _price->gold;
}

// The floors are the outer loop, so height decides before the kind of task: a shop without workers
// on floor 2 is returned ahead of a floor 5 that is not activated.
FloorInfoBase* BuildingInfo::getTodoFloor() const {
    for (FloorInfoBase* f : _floors) {
        for (const FloorFilter& filter : todoFilters()) {
            if (filter(f)) return f;
        }
    }
    return nullptr;
}

// Whatever is neither a house nor a fascia design falls to the shop list, so callers first make
// sure that the kind is one on offer. The pointer leads into the tower's own lists.
std::vector<BuildableFloorInfo*>* BuildingInfo::getBuildableVector(FloorCfg* cfg) {
    if (cfg->kind == FloorType_House) return &_buildable.at(DecorateFloorType_House);
    if (isFascia(cfg)) return nullptr;
    return &_buildable.at(DecorateFloorType_Shop);
}

// Lists the other members of the shop's group in table order. When a design stands more than once,
// the lowest floor of it decides the state, even if a higher one is in the run.
std::vector<CooperateShopInfo> BuildingInfo::getShopCooperateShops(ShopInfo* shop) const {
    std::vector<CooperateShopInfo> rows;
    ShopCooperationCfg* group = shop->getCooperationCfg();
    if (!group) return rows;
    for (FloorCfg* member : group->floor_coop) {
        if (member == shop->getFloorCfg()) continue;
        CooperateShopInfo row;
        row.cfg = member;
        FloorInfoBase* built = nullptr;
        for (FloorInfoBase* f : _floors) {
            if (f->getFloorCfg() == member) {
                built = f;
                break;
            }
        }
        if (built) {
            row.state =
                shop->getIsCooperatingState(built) ? CooperateShopInfo::InRun : CooperateShopInfo::BuiltOutOfRun;
        } else {
            // The floor count must exceed the unlock value: with unlock 8, a tower of 8 floors
            // shows Locked and one of 9 shows Unlocked.
            row.state = getFloorCount() <= member->unlock ? CooperateShopInfo::Locked : CooperateShopInfo::Unlocked;
        }
        rows.push_back(row);
    }
    return rows;
}

// The floor itself comes first, then shops of the same group from the bottom of the window
// upwards, not by nearness. The search stops once as many floors are found as the group has
// members.
std::vector<FloorInfoBase*> BuildingInfo::getNeighbourCooperateInfo(FloorInfoBase* floor) const {
    std::vector<FloorInfoBase*> out{floor};
    auto* shop = dynamic_cast<ShopInfo*>(floor);
    if (!shop || !shop->getCooperationCfg()) return out;
    ShopCooperationCfg* group = shop->getCooperationCfg();
    const int k = static_cast<int>(group->floor_coop.size());
    const int n = shop->getNumber();
    // The window reaches k floors each way, cut at the tower's ends. For k = 3 in a tower of 20,
    // shop 5 looks at floors 2 to 8, and shop 2 at floors 1 to 5.
    const int lo = n - k > 0 ? n - k : 1;
    const int hi = std::min(n + k, getFloorCount());
    if (hi < lo) return out;
    for (int i = lo; i <= hi && static_cast<int>(out.size()) < k; ++i) {
        auto* other = dynamic_cast<ShopInfo*>(_floors[static_cast<std::size_t>(i - 1)]);
        if (other && other != shop && other->getCooperationCfg() == group) out.push_back(other);
    }
    return out;
}

// Unlocked designs come first, ordered by cost; locked ones follow by unlock value and then cost.
// So a locked design costing 50 still sorts after an unlocked one costing 500. Equal entries give
// false both ways, as std::sort requires.
bool BuildingInfo::floorSortFunc(BuildableFloorInfo* a, BuildableFloorInfo* b) {
    if (a->unlocked != b->unlocked) return a->unlocked;
    if (!a->unlocked) {
        if (a->unlock != b->unlock) return a->unlock < b->unlock;
        return a->cfg->cost_num < b->cfg->cost_num;
    }
    return a->cfg->cost_num < b->cfg->cost_num;
}
