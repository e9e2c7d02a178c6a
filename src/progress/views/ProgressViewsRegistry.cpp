#include "progress/views/ProgressViewsRegistry.h"

#include <variant>

#include "framework/BoxArgs.h"
#include "framework/GameView.h"
#include "framework/ViewLinks.h"
#include "progress/AchievementController.h"
#include "progress/GuideController.h"
#include "progress/views/AchievementBox.h"
#include "progress/views/GuideViewBase.h"
#include "progress/views/TaskBoxView.h"

void registerProgressViews() {
    if (!BoxRegistry::find(GameView::BOX_ACHIEVEMENT))
        BoxRegistry::add(GameView::BOX_ACHIEVEMENT, [] { return static_cast<BoxViewBase*>(AchievementBox::create()); });
    if (!BoxRegistry::find(GameView::BOX_TASK)) {
        BoxRegistry::add(
            GameView::BOX_TASK, [] { return static_cast<BoxViewBase*>(TaskBoxView::create()); },
            [](BoxViewBase* box, const BoxArgs& args) {
                auto* task = dynamic_cast<TaskBoxView*>(box);
                const auto* group = std::get_if<box_args::Int>(&args);
                if (task && group) task->showBox(group->value);
            });
    }
    AchievementController::links().showRewardAnimation = [](BoxViewBase* box, const std::function<void()>& done) {
        if (auto* task = dynamic_cast<TaskBoxView*>(box)) task->showRewardAnimation(done);
        else if (done) done();
    };

    ViewLinks::guideView() = []() -> engine::Node* { return GuideViewBase::getInstance(); };
    auto& guide = GuideController::links();
    guide.showGuide = [](GuideStepCfg* step, int floor) {
        if (GuideViewBase* overlay = GuideViewBase::getInstance()) overlay->showGuide(step, floor ? &floor : nullptr);
    };
    guide.closeGuide = [] {
        if (GuideViewBase* overlay = GuideViewBase::getInstance()) overlay->closeGuide();
    };
}
