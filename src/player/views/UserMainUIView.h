/*
 * Declares the main screen's overlay: callers outside switch buttons, red points and the elevator
 * and floor controls through the public methods, while private handlers answer clicks and model
 * updates. Task icons have state of their own, shared by the icon methods: an ordered list of
 * icons, a busy flag, and two queues of task ids, one for creations and one for removals.
 */
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/UIViewBase.h"
#include "player/views/MainUiTasks.h"

// A forward declaration is enough for a pointer member; code that calls into the object, or casts
// it, must include the full header.
class UserInfo;

// The main screen's buttons by name and the UI item each one sends; two buttons share 13.
const std::map<std::string, int>& MainUIButtonMap();

namespace engine::ui {
class LoadingBar;
class Text;
class Widget;
}  // namespace engine::ui

// The head-up display over the own tower: the gold, diamond and goods counters, the button
// groups along the edges, the menu, the manual elevator and floor-move controls, the task icons
// and the red points. It reads the models once when made and then follows their posts.
class UserMainUIView : public UIViewBase {
public:
    static UserMainUIView* create() { return engine::create<UserMainUIView>(); }
    const char* typeName() const override { return "UserMainUIView"; }
    ~UserMainUIView() override;
    bool init() override;

    static bool isFinishedAnyAchievement(int group = 0);

    void setGiftButtonVisible(bool visible);
    void updateDailyRewardBtn();
    void updateFirstRechargeBtn();
    void updateShopEventBtnVisible();
    void updateFreeDiamondRedPoint();
    void setGoodsArrowVisible(bool visible);
    void setMenuButtonRedPointVisible(bool visible);
    void updateBtnState();
    void showFloorControl();
    void closeFloorControl();
    void showElevatorControl();
    void setGoldArmature(engine::Node* node);
    void setMaterialArmature(engine::Node* node);
    void setFaseBtnTouchEnable(bool enable);
    bool getMenuVisible() const;
    bool getElevatorContainerVisible() const;
    void setMenuVisible(bool visible);
    void checkElevatorBtnState();
    void onFastBtnVisible();
    void updateTopBtnPos();

    // Task icons, newest first.
    const std::vector<std::pair<TaskId, engine::ui::Widget*>>& getTaskIcons() const { return _taskIcons; }
    bool isIconAnimationBusy() const { return _iconBusy; }
    void onTaskListIconUpdate(AchievementState state, TaskId id);

    // The const covers the view alone: the caller gets a node it can still move, hide or change.
    engine::Node* group(const std::string& name) const;

private:
    void onNormalBtnClick(engine::ui::Widget* sender);
    void onUpdateGold();
    void onUpdateDiamond();
    void onUpdateGoods();
    void onElevatorNewTask();
    void onElevatorStartTask();
    void onElevatorCancelTask();
    void onElevatorControlBtnEvent(engine::ui::Widget* sender, int phase);
    void onFloorControlClick(engine::ui::Widget* sender);
    void registerObservers();

    void initTaskListIcon();
    engine::ui::Widget* getTaskIcon(const TaskRecord& task);
    void createTaskListIcon(TaskId id);
    void deleteTaskListIcon(TaskId id);
    void updateTaskListIcon(TaskId id);
    void onTaskIconActionComplete();
    void checkTaskIcon();
    // The slot is unsigned, so a caller that computes slot - 1 from 0 gets a huge number, not -1.
    engine::Vec2 slotPosition(std::size_t slot) const;
    void placeIcon(engine::ui::Widget* icon, std::size_t slot, bool animated);
    engine::ui::Widget* iconOf(TaskId id) const;

    void setBtnRedPointVisible(engine::Node* point, bool visible);
    static void addEffect(engine::Node* button, const char* name, float scale, int tag, int z);

    // These raw pointers start as null and have no owner expressed here, so check them before use.
    UserInfo* _user = nullptr;
    engine::Node* _centre = nullptr;
    engine::Node* _menuAll = nullptr;
    engine::Node* _top = nullptr;
    engine::Node* _left = nullptr;
    engine::Node* _right = nullptr;
    engine::Node* _bottom = nullptr;
    engine::Node* _leftTop = nullptr;
    engine::Node* _elevatorControl = nullptr;
    engine::Node* _floorControl = nullptr;
    engine::Node* _menu = nullptr;
    engine::ui::Text* _coin = nullptr;
    engine::ui::Text* _diamond = nullptr;
    engine::ui::Text* _goods = nullptr;
    engine::ui::LoadingBar* _goodsBar = nullptr;
    bool _elevatorWired = false;
    bool _floorWired = false;
    bool _iconBusy = false;
    // A vector of pairs keeps the newest-first order that getTaskIcons exposes, which a map sorted
    // by id would lose.
    std::vector<std::pair<TaskId, engine::ui::Widget*>> _taskIcons;
    // Both queues hold ids, not widgets, so an entry that waits cannot point at an icon already
    // destroyed.
    std::deque<TaskId> _pendingCreations;
    std::deque<TaskId> _pendingRemovals;
};
