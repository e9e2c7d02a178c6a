#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/UIViewBase.h"

class UserInfo;

// The main screen's buttons by name and the UI item each one sends; two buttons share 13.
extern const std::map<std::string, int> MainUIButtonMap;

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

    // A task-group record of the achievement model as the main UI sees it.
    struct TaskRecord {
        void* record = nullptr;
        int group = 0;
        std::string icon;
        int state = 0;
    };
    // What the subsystems above the player tell the main UI (mall, achievements and tasks). An
    // empty link answers as if that subsystem held nothing.
    struct Links {
        // MallInfo::getIsPurchasedNoviceGift.
        std::function<bool()> isNoviceGiftPurchased;
        // MallInfo::getPayTimestamp(pay point).
        std::function<long(int point)> payTimestamp;
        // MallController::getPayAddition(pay point).
        std::function<int(int point)> payAddition;
        // AchievementInfo::getIsFinishedAnyAchievement(group).
        std::function<bool(int group)> isFinishedAnyAchievement;
        // The first record of every current task group, in the model's order.
        std::function<std::vector<TaskRecord>()> currentTasks;
        // Group, icon and state of a progress record; false for an unknown one.
        std::function<bool(void* record, TaskRecord& out)> describeTask;
        // Observe MallStatus 2 (novice gift bought) and AchievementProgressStatus 0, 1, 2 with
        // this view as observer; the view leaves every list when it dies.
        std::function<void(void* observer, const std::function<void()>& onBought)> observeNoviceGift;
        std::function<void(void* observer, const std::function<void(int code, void* record)>& onProgress)>
            observeTaskProgress;
    };
    static Links& links();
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
    const std::vector<std::pair<void*, engine::ui::Widget*>>& getTaskIcons() const { return _taskIcons; }
    bool isIconAnimationBusy() const { return _iconBusy; }
    void onTaskListIconUpdate(int code, void* record);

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
    void createTaskListIcon(void* record);
    void deleteTaskListIcon(void* record);
    void updateTaskListIcon(void* record);
    void onTaskIconActionComplete();
    void checkTaskIcon();
    engine::Vec2 slotPosition(std::size_t slot) const;
    void placeIcon(engine::ui::Widget* icon, std::size_t slot, bool animated);
    engine::ui::Widget* iconOf(void* record) const;

    void setBtnRedPointVisible(engine::Node* point, bool visible);
    static void addEffect(engine::Node* button, const char* name, float scale, int tag, int z);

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
    std::vector<std::pair<void*, engine::ui::Widget*>> _taskIcons;
    std::deque<void*> _pendingCreations;
    std::deque<void*> _pendingRemovals;
};
