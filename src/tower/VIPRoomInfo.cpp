/*
 * Keeps the guests waiting in the VIP room as a row of slots, where a null entry is an empty slot
 * and a filled one owns its ResidentInfo. A fresh room has no slots until it is made available;
 * after that slots are filled, emptied and appended by index. Each of these changes marks the
 * model dirty and then posts a VIPRoomStatus, so a listener reading the room finds the new state.
 * Saving and loading keep the guests by resident id.
 */
#include "tower/VIPRoomInfo.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "config/Configures.h"
#include "engine/Log.h"
#include "kit/OutsideValue.h"
#include "tower/ResidentInfo.h"
#include "tower/TowerModel.h"

VIPRoomInfo::~VIPRoomInfo() { clearSlots(); }

// Deletes the guests still stored, so no pointer taken from a slot may be used afterwards; a guest
// handed out by useVIP has already left its slot and survives.
void VIPRoomInfo::clearSlots() {
    for (ResidentInfo* r : _slots) delete r;
    _slots.clear();
}

bool VIPRoomInfo::writeJson(JsonSink& out) {
    writeBase(out);
    writeResidentIds(out, "vips", _slots);
    out.flag("isAvailabable", _available);
    out.endObject();
    return true;
}

bool VIPRoomInfo::initWithJson(const rapidjson::Value& value) {
    if (!FloorInfoBase::initWithJson(value)) return false;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "vips" && m.value.IsArray()) {
            clearSlots();
            // No more slots than every enlargement of the room gives.
            const int64_t most =
                std::max<int64_t>(_cfg->capacity_init + _cfg->capacity_up * static_cast<int64_t>(_cfg->cost.size()), 0);
            const auto slots = static_cast<rapidjson::SizeType>(
                outside::clampLogged<int64_t>(m.value.Size(), 0, most, "tower", "VIP room vips"));
            _slots.reserve(slots);
            for (rapidjson::SizeType slot = 0; slot < slots; ++slot) {
                const rapidjson::Value& e = m.value[slot];
                ResidentInfo* guest = nullptr;
                if (!e.IsNull()) {
                    const std::optional<int> id = outside::toInteger<int>(e);
                    auto cfg = id && Configures::residents ? Configures::residents->find(*id)
                                                           : decltype(Configures::residents->end()){};
                    // The lookup result may be compared with end() only after both earlier tests
                    // hold, since otherwise it is a default iterator that belongs to no table.
                    if (id && Configures::residents && cfg != Configures::residents->end()) {
                        guest = new ResidentInfo();
                        guest->initWithConfigure(cfg->second);
                    } else {
                        engine::logTag(
                            engine::LogLevel::Warn, "tower",
                            "saved VIP room vips slot %u: resident %s not in the resident table; the slot is empty",
                            slot, outside::AsSaved(e).text);
                    }
                }
                // An unusable entry is pushed as null too, so the guests after it keep their slot
                // numbers.
                _slots.push_back(guest);
            }
        } else if (name == "isAvailabable") {
            _available = m.value.IsTrue();
        }
    }
    return true;
}

int VIPRoomInfo::initWithConfigure(int number, FloorCfg* cfg) {
    FloorInfoBase::initWithConfigure(number, cfg);
    _activated = true;
    _available = false;
    clearSlots();
    return 0;
}

void VIPRoomInfo::setAvailable() {
    clearSlots();
    _slots.assign(static_cast<std::size_t>(_cfg->capacity_init), nullptr);
    _available = true;
    ModelBaseInfo::_bDirty = true;
    postStatus(VIPRoomStatus_Available, this);
}

// A slot outside the row, including -1 from getStorableIndex, makes at() throw. An earlier guest
// is deleted unless the same pointer is stored again.
void VIPRoomInfo::storeVIP(int slot, ResidentInfo* guest) {
    ResidentInfo*& place = _slots.at(static_cast<std::size_t>(slot));
    if (place != guest) delete place;
    place = guest;
    ModelBaseInfo::_bDirty = true;
    postStatus(VIPRoomStatus_Stored, this, {.guest = guest, .slot = slot});
}

// Ownership of the guest passes to the caller; an empty slot gives null and still posts Used.
ResidentInfo* VIPRoomInfo::useVIP(int slot) {
    ResidentInfo*& place = _slots.at(static_cast<std::size_t>(slot));
    ResidentInfo* guest = place;
    place = nullptr;
    ModelBaseInfo::_bDirty = true;
    postStatus(VIPRoomStatus_Used, this, {.guest = guest, .slot = slot});
    return guest;
}

int VIPRoomInfo::getStorableIndex() const {
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        if (!_slots[i]) return static_cast<int>(i);
    }
    return -1;
}

bool VIPRoomInfo::getIsMaxCapacity() const {
    return static_cast<int64_t>(_slots.size()) >= _cfg->capacity_init + static_cast<int64_t>(_cfg->cost.size());
}

int64_t VIPRoomInfo::getExpandCostDiamondCount() const {
    // A room with fewer slots than its table's start (not bought, or an old save) or past the
    // last price pays the nearest price of the list instead of throwing.
    if (_cfg->cost.empty()) return 0;
    const int64_t index = static_cast<int64_t>(_slots.size()) - _cfg->capacity_init;
    const int64_t last = static_cast<int64_t>(_cfg->cost.size()) - 1;
    // With capacity_init 2 and three prices, 2 slots pay the first price and 4 the last; 0 slots
    // (index -2) and 5 slots (index 3) are clamped to those ends.
    return _cfg->cost[static_cast<std::size_t>(std::clamp<int64_t>(index, 0, last))];
}

// New slots go at the end, so stored guests keep their indices. Neither price nor limit is checked
// here, so the caller settles both first.
void VIPRoomInfo::expand() {
    _slots.insert(_slots.end(), static_cast<std::size_t>(_cfg->capacity_up), nullptr);
    ModelBaseInfo::_bDirty = true;
    postStatus(VIPRoomStatus_Expanded, this);
}
