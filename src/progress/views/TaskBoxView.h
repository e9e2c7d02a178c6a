#pragma once

#include <functional>

#include "framework/AdsService.h"
#include "framework/BoxViewBase.h"

class AchievementCfg;
class AchievementConditionCfg;
class AchievementProgressInfo;

// One task group's current level: its title, up to two conditions with their counters, up to
// two rewards and the plain and ad-doubled claim buttons.
class TaskBoxView : public BoxViewBase {
public:
    static constexpr AdPoint kAdPoint{AdsPointId_TaskReward};

    static TaskBoxView* create() { return engine::create<TaskBoxView>(); }
    ~TaskBoxView() override;
    const char* typeName() const override { return "TaskBoxView"; }

    bool init() override;
    void closeBox() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void onButtonClick(engine::ui::Widget* sender) override;
    virtual void showBox(int group);

    void setTitle(int title);
    engine::ui::Widget* getItem(AchievementConditionCfg* condition, int counter, bool done);
    void updateReward(AchievementCfg* level);
    // Whether the ad button is enabled.
    bool updateBtnEnabled();
    void showRewardAnimation(const std::function<void()>& done);

    AchievementProgressInfo* getRecord() const { return _record; }
    bool isAnimating() const { return _animating; }

private:
    using BoxViewBase::showBox;
    void stopListening();

    engine::Node* _root = nullptr;
    engine::ui::Widget* _item = nullptr;
    engine::ui::Widget* _getBtn = nullptr;
    engine::ui::Widget* _adsBtn = nullptr;
    engine::ui::Widget* _rewards[2] = {nullptr, nullptr};
    AchievementProgressInfo* _record = nullptr;
    bool _animating = false;
    bool _listening = false;
};
