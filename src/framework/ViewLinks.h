#pragma once

#include <functional>

namespace engine {
class Node;
}

// Calls from the views of the framework into subsystems built on top of it (the UI controller,
// the tutorial). Those subsystems fill the links once at start-up; an empty link is a subsystem
// that does not exist (yet), and the call is skipped.
struct ViewLinks {
    // UIController::clickItem on the UI controller.
    static std::function<void(int item, void* data)>& clickUIItem();
    // GuideController::checkGuide, set only while the tutorial controller exists.
    static std::function<void(void* target)>& checkGuide();
    // GuideViewBase::getInstance(): the tutorial overlay.
    static std::function<engine::Node*()>& guideView();

    // GuideController::stepCovered: a box opened or the scene went over the tutorial's step.
    static std::function<void()>& guideCovered();
    // GuideController::stepUncovered: a loading box went from over the tutorial's step.
    static std::function<void()>& guideUncovered();

    static void runCheckGuide(void* target);
    static void runGuideCovered();
    static void runGuideUncovered();
};
