#pragma once

#include <functional>

#include "framework/Port.h"

class BoxViewBase;

// The task box's reward animation; the box lives above the progress library. done grants the claim.
class TaskRewardAnimation {
public:
    virtual ~TaskRewardAnimation() = default;
    virtual void play(BoxViewBase* box, const std::function<void()>& done) = 0;
};

// Without the animation the claim is granted at once.
class NullTaskRewardAnimation final : public TaskRewardAnimation {
public:
    void play(BoxViewBase*, const std::function<void()>& done) override {
        if (done) done();
    }
};

using TaskRewardAnimationPort = Port<TaskRewardAnimation, NullTaskRewardAnimation>;
