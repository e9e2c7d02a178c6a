#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Object.h"

namespace engine {

class Node;

// A timed change of a node, stepped in frame step 3. Start values are taken when it starts.
class Action : public Object {
public:
    const char* typeName() const override { return "Action"; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    Node* target() const { return target_; }
    virtual float duration() const { return 0; }
    bool isDone() const { return done_; }

    // Takes the start values from the target and rewinds.
    virtual void start(Node* target);
    // Advances by dt; the time left over once done (>= 0), else -1.
    virtual double step(double dt) = 0;

protected:
    Node* target_ = nullptr;
    bool done_ = false;

private:
    int tag_ = -1;
};

// t = elapsed / duration, clamped; the last step sets the exact end value.
class IntervalAction : public Action {
public:
    explicit IntervalAction(float duration) : duration_(duration < 0 ? 0 : duration) {}
    float duration() const override { return duration_; }
    void start(Node* target) override;
    double step(double dt) override;
    // Applies the change at t in [0, 1] (eases may go beyond).
    virtual void update(double t) = 0;

protected:
    float duration_;
    double elapsed_ = 0;
};

// node->run(action) and friends; the node keeps its running actions.
void runAction(Node* node, Action* action);
void stopActions(Node* node);
void stopAction(Node* node, Action* action);
void stopActionsByTag(Node* node, int tag);
Action* actionByTag(Node* node, int tag);
std::vector<Action*> runningActions(const Node* node);
std::size_t runningActionCount();

namespace action {
Action* moveTo(float d, Vec2 to);
Action* moveBy(float d, Vec2 delta);
Action* scaleTo(float d, float s);
Action* scaleTo(float d, float sx, float sy);
// The shorter way round.
Action* rotateTo(float d, float degrees);
// x linear; y = start + dy t + height 4f(1 - f), f = frac(t jumps).
Action* jumpBy(float d, Vec2 delta, float height, int jumps);
Action* delay(float d);
Action* call(std::function<void()> fn);
Action* show();
Action* hide();
Action* removeFromParent();
Action* sequence(std::vector<Action*> actions);
inline Action* sequence(std::initializer_list<Action*> a) { return sequence(std::vector<Action*>(a)); }
// All at once; duration = the longest.
Action* together(std::vector<Action*> actions);
inline Action* together(std::initializer_list<Action*> a) { return together(std::vector<Action*>(a)); }
Action* forever(Action* action);
// 2^(-10t) sin((t - p/4) 2pi/p) + 1 over an interval action.
Action* elasticOut(Action* action, float period = 0.3F);
}  // namespace action

}  // namespace engine
