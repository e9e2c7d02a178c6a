#pragma once

#include <functional>

namespace engine {
class Node;
}
class FloorInfoBase;
class ResidentInfo;

// What the tower's views ask of the subsystems above the tower: the resident figures and their
// pool (residents), the player's statuses and the main UI (player), the tap on a visited floor
// (social). An empty entry is a subsystem not linked: no figure is drawn, no status is heard,
// a hand-over to the main UI just drops the animation.
struct TowerViewLinks {
    // ResidentView::create for a resident; null when no figure can be made.
    std::function<engine::Node*(ResidentInfo*)> createResidentView;
    // ResidentView state: 1 in its room, 2 riding the elevator, 3 visiting, 10 find game.
    std::function<void(engine::Node* view, int state)> setResidentState;
    std::function<void(engine::Node* view, bool on)> setResidentViewEnable;
    std::function<void(engine::Node* view, float width)> setResidentWalkWidth;
    // ResidentView::addTips(floor), addTips(resource, count), removeTips.
    std::function<void(engine::Node* view, int floor)> addFloorTips;
    std::function<void(engine::Node* view, int resource, int count)> addRewardTips;
    std::function<void(engine::Node* view)> removeTips;
    // ResidentViewPool initialisation and dispose.
    std::function<void()> initResidentPool;
    std::function<void()> disposeResidentPool;

    // UserStatus code posted by the player model (sender filter Models::user), and HRStatus code
    // of any sender; the observer leaves through NotificationManager::removeObserverAll.
    std::function<void(int code, void* observer, const std::function<void()>& callback)> observeUser;
    std::function<void(int code, void* observer, const std::function<void()>& callback)> observeHR;
    // Models::isVisiting.
    std::function<bool()> isVisiting;

    // UserMainUIView::setGoldArmature / setMaterialArmature; false when the main UI is not the
    // current UI view (the caller then removes the animation).
    std::function<bool(engine::Node* animation)> setGoldArmature;
    std::function<bool(engine::Node* animation)> setMaterialArmature;

    // SocialController::clickFriendFloor.
    std::function<void(FloorInfoBase*)> clickFriendFloor;

    static TowerViewLinks& get() {
        static TowerViewLinks links;
        return links;
    }
};
