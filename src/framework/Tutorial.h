#pragma once

#include "framework/Port.h"

namespace engine {
class Node;
}

// What the framework's views and controllers tell the tutorial, and its overlay they place; the
// tutorial lives above the framework.
class Tutorial {
public:
    virtual ~Tutorial() = default;
    // Something the player did may have met a step's condition; target is what a box was opened
    // for (a shop or house floor), passed on to the conditions.
    virtual void checkGuide(void* target) = 0;
    // A box opened or the scene went over the running step.
    virtual void stepCovered() = 0;
    // A loading box went from over the running step.
    virtual void stepUncovered() = 0;
    // The overlay that shows the steps; null while there is none.
    virtual engine::Node* overlay() = 0;
};

// Without the tutorial nothing is checked and there is no overlay.
class NullTutorial final : public Tutorial {
public:
    void checkGuide(void*) override {}
    void stepCovered() override {}
    void stepUncovered() override {}
    engine::Node* overlay() override { return nullptr; }
};

using TutorialPort = Port<Tutorial, NullTutorial>;
