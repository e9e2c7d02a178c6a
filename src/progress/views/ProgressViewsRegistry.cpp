/*
 * Makes the achievement and task boxes available by id in the box registry and installs the port
 * that plays a task reward's animation. An id already registered keeps its factory, while the
 * animation port is installed afresh on each call.
 */
#include "progress/views/ProgressViewsRegistry.h"

#include <memory>
#include <variant>

#include "framework/BoxArgs.h"
#include "framework/GameView.h"
#include "progress/AchievementController.h"
#include "progress/TaskRewardAnimation.h"
#include "progress/views/AchievementBox.h"
#include "progress/views/TaskBoxView.h"

namespace {

class TaskBoxRewardAnimation final : public TaskRewardAnimation {
public:
    void play(BoxViewBase* box, const std::function<void()>& done) override {
        // A box of another type has nothing to play, so done runs at once and the claim waiting on
        // it still goes on.
        if (auto* task = dynamic_cast<TaskBoxView*>(box)) task->showRewardAnimation(done);
        else if (done) done();
    }
};

}  // namespace

void registerProgressViews() {
    if (!BoxRegistry::find(GameView::BOX_ACHIEVEMENT))
        BoxRegistry::add(GameView::BOX_ACHIEVEMENT, [] { return static_cast<BoxViewBase*>(AchievementBox::create()); });
    if (!BoxRegistry::find(GameView::BOX_TASK)) {
        BoxRegistry::add(
            GameView::BOX_TASK, [] { return static_cast<BoxViewBase*>(TaskBoxView::create()); },
            [](BoxViewBase* box, const BoxArgs& args) {
            auto* task = dynamic_cast<TaskBoxView*>(box);
            const auto* group = std::get_if<box_args::Int>(&args);
            // showBox runs only for a task box given an integer argument, which is the task group.
            if (task && group) task->showBox(group->value);
            });
    }
    TaskRewardAnimationPort::install(std::make_unique<TaskBoxRewardAnimation>());
}
