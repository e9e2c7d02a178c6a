#pragma once

#include <functional>
#include <map>
#include <string>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "engine/Log.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "tower/BuildingController.h"
#include "tower/BuildingInfo.h"
#include "tower/PlayerAccount.h"
#include "tower/TowerModel.h"

// Small steps every floor and resident controller repeats.
namespace towerctl {

inline const std::string& text(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }

inline void notice(int id) {
    if (Controllers::box) Controllers::box->showNoticeView(text(id), nullptr);
}

// A confirmation whose OK runs ok and closes it; Cancel only closes it.
inline void confirm(int id, const std::function<void()>& ok) {
    if (!Controllers::box) return;
    Controllers::box->showConfirmView(
        text(id),
        [ok](void*) {
        ok();
        return true;
        },
        nullptr);
}

// What a call-back that may outlive the box remembers it by; 0 for none.
inline int boxId(const BoxViewBase* box) { return box ? box->getBoxId() : 0; }

// Closes the box with that id through the box controller, unless it was closed already.
inline void closeBox(int id) {
    if (!Controllers::box || id == 0) return;
    if (BoxViewBase* box = GameView::getInstance()->getBoxById(id)) Controllers::box->closeBox(box);
}

// A payment for an action whose target may have changed by the time it is paid (an offer stays
// open while the game goes on): applied runs once everything was taken and answers whether the
// action still applied; when it did not, everything taken is given back.
inline void payFor(const std::function<bool()>& applied, const std::map<int, long>& price, int sign = -1) {
    PlayerAccountPort::get().pay(applied, price, sign);
}

// The player's payment: paid runs only once everything was taken.
inline void pay(const std::function<void()>& paid, const std::map<int, long>& price, int sign = -1) {
    std::function<bool()> applied;
    if (paid)
        applied = [paid] {
            paid();
            return true;
        };
    payFor(applied, price, sign);
}

inline int floorUid(const FloorInfoBase* floor) { return floor ? floor->getUid() : 0; }

// The loaded tower's floor with that uid, as that kind; null once it has left the tower.
template <class T = FloorInfoBase>
T* floorByUid(int uid) {
    BuildingInfo* building = TowerModel::building;
    return building ? building->findFloorAs<T>(uid) : nullptr;
}

inline int towerUid() { return TowerModel::building ? TowerModel::building->getUid() : 0; }

inline int floorCount() { return TowerModel::building ? TowerModel::building->getFloorCount() : 0; }

}  // namespace towerctl
