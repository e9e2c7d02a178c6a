/*
 * Runs timed changes on nodes: one manager keeps the running actions and steps them in the Actions
 * phase of a frame. An action handed to it is retained, started on its node, stepped until it ends
 * or is stopped, then released. A step returns -1 while an action needs more time and 0 or more
 * once it has ended. Composite actions start and step their own children, so the manager's list
 * holds just the outermost action.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "engine/Director.h"
#include "engine/Hooks.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {
namespace {

// Entries are marked dead at once and erased later, so a callback may start or stop actions while
// step walks the list by index. Nodes are not retained in the list; the cleanup hook drops a
// node's entries instead.
class Manager {
public:
    static Manager& instance() {
        static Manager* m = new Manager;
        return *m;
    }

    void run(Node* node, Action* a) {
        if (!node || !a) {
            engineError("run: null %s", node ? "action" : "node");
            return;
        }
        // An action object has one target and one clock, so it can't run twice at the same time.
        if (!liveActions_.insert(a).second) {
            engineError("run: the action already runs");
            return;
        }
        auto& d = Director::instance();
        // The list's own reference, given back by kill or reset. Factories return autoreleased
        // actions, which would otherwise go when the pool drains.
        a->retain();
        a->start(node);
        // Recording the frame lets step pass over an action started earlier in the same frame; it
        // gets its first dt in the next one.
        list_.push_back({a, node, d.inFrame(), d.frameCount(), false});
        ++perNode_[node];
    }

    void stopIf(const Node* node, const std::function<bool(Action*)>& pred) {
        auto it = perNode_.find(node);
        if (it == perNode_.end()) return;
        for (std::size_t i = 0; i < list_.size(); ++i) {
            if (list_[i].dead || list_[i].node != node) continue;
            if (pred && !pred(list_[i].action)) continue;
            kill(i);
        }
        // During a step, erasing would shift the indices in use, so step compacts when its walk is
        // over.
        if (!stepping_) compact();
    }

    std::vector<Action*> of(const Node* node) const {
        std::vector<Action*> out;
        if (!perNode_.count(node)) return out;
        for (auto& r : list_)
            if (!r.dead && r.node == node) out.push_back(r.action);
        return out;
    }

    std::size_t live() const { return list_.size() - dead_; }

    void step(float dt) {
        auto& d = Director::instance();
        std::uint64_t frame = d.frameCount();
        stepping_ = true;
        // The length is fixed up front: actions added by callbacks land past n and wait for a
        // later frame.
        std::size_t n = list_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (list_[i].dead || (list_[i].inFrame && list_[i].frame == frame)) continue;
            Action* a = list_[i].action;
            Node* node = list_[i].node;
            // The step may run a callback that stops this action or removes its node, so both are
            // held until it returns. The entry is then read again by index, since a push_back may
            // have moved the storage.
            Retained<Action> holdA(a);
            Retained<Node> holdN(node);
            double left = a->step(dt);
            // A callback may have stopped the action already; a second kill would release it
            // twice.
            if (left >= 0 && !list_[i].dead) kill(i);
        }
        stepping_ = false;
        compact();
    }

    void reset() {
        // The tables are emptied before anything is released, so a destructor that calls back in
        // meets an empty manager. Dead entries gave up their reference in kill.
        auto old = std::move(list_);
        list_.clear();
        perNode_.clear();
        liveActions_.clear();
        dead_ = 0;
        for (auto& r : old)
            if (!r.dead) r.action->release();
    }

private:
    struct Running {
        Action* action;
        Node* node;
        bool inFrame;
        std::uint64_t frame;
        bool dead;
    };

    Manager() {
        detail::setFramePhase(FramePhase::Actions, [this](float dt) { step(dt); });
        detail::addNodeCleanupHook([this](Node* n, bool) { stopIf(n, nullptr); });
        detail::addResetHook([this] { reset(); });
    }

    // Release comes last because it may destroy the action and whatever its closure holds.
    void kill(std::size_t i) {
        Running& r = list_[i];
        r.dead = true;
        ++dead_;
        auto it = perNode_.find(r.node);
        if (it != perNode_.end() && --it->second == 0) perNode_.erase(it);
        Action* a = r.action;
        liveActions_.erase(a);
        a->release();
    }

    void compact() {
        if (dead_ == 0) return;
        std::erase_if(list_, [](const Running& r) { return r.dead; });
        dead_ = 0;
    }

    std::vector<Running> list_;
    std::unordered_map<const Node*, int> perNode_;
    std::unordered_set<const Action*> liveActions_;
    std::size_t dead_ = 0;
    bool stepping_ = false;
};

// Takes no time: it hands back the whole dt, so a sequence goes on in the same step. done_ keeps
// the function from running again until start clears it.
class Instant : public Action {
public:
    explicit Instant(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    double step(double dt) override {
        if (!done_) {
            done_ = true;
            fn_(target_);
        }
        return dt;
    }

private:
    std::function<void(Node*)> fn_;
};

class Delay : public IntervalAction {
public:
    using IntervalAction::IntervalAction;
    void update(double) override {}
};

class Move : public IntervalAction {
public:
    Move(float d, Vec2 v, bool relative) : IntervalAction(d), v_(v), relative_(relative) {}
    void start(Node* t) override {
        IntervalAction::start(t);
        // Both ends are fixed here and not in the constructor, so a relative move in a sequence or
        // loop sets out from where the node is by then. From x 100 by 50, t 0.5 sets 125.
        from_ = t->position();
        to_ = relative_ ? Vec2{from_.x + v_.x, from_.y + v_.y} : v_;
    }
    void update(double t) override {
        target_->setPosition(float(from_.x + (to_.x - from_.x) * t), float(from_.y + (to_.y - from_.y) * t));
    }

private:
    Vec2 v_, from_, to_;
    bool relative_;
};

class Scale : public IntervalAction {
public:
    Scale(float d, float sx, float sy) : IntervalAction(d), toX_(sx), toY_(sy) {}
    void start(Node* t) override {
        IntervalAction::start(t);
        fromX_ = t->scaleX();
        fromY_ = t->scaleY();
    }
    void update(double t) override {
        target_->setScaleX(float(fromX_ + (toX_ - fromX_) * t));
        target_->setScaleY(float(fromY_ + (toY_ - fromY_) * t));
    }

private:
    float toX_, toY_, fromX_ = 1, fromY_ = 1;
};

class Rotate : public IntervalAction {
public:
    Rotate(float d, float to) : IntervalAction(d), to_(to) {}
    void start(Node* t) override {
        IntervalAction::start(t);
        from_ = t->rotation();
        // fmod leaves a difference between -360 and 360, and the two tests fold it into -180 to
        // 180. From 350 to 10 it is -340, which becomes 20, so the node ends at 370 rather than
        // 10.
        double diff = std::fmod(double(to_) - from_, 360.0);
        if (diff > 180) diff -= 360;
        if (diff < -180) diff += 360;
        diff_ = diff;
    }
    void update(double t) override { target_->setRotation(t >= 1 ? float(from_ + diff_) : float(from_ + diff_ * t)); }

private:
    float to_;
    double from_ = 0, diff_ = 0;
};

class Jump : public IntervalAction {
public:
    Jump(float d, Vec2 delta, float height, int jumps)
        : IntervalAction(d), delta_(delta), height_(height), jumps_(jumps < 1 ? 1 : jumps) {}
    void start(Node* t) override {
        IntervalAction::start(t);
        from_ = t->position();
    }
    void update(double t) override {
        // The fraction of the current hop. With 2 jumps and t 0.25, f is 0.5 and the arc is at
        // full height; at t 1, f is 0 and the node lands at start plus delta.
        double f = t * jumps_;
        f -= std::floor(f);
        double y = from_.y + delta_.y * t + height_ * 4 * f * (1 - f);
        target_->setPosition(float(from_.x + delta_.x * t), float(y));
    }

private:
    Vec2 delta_, from_;
    float height_;
    int jumps_;
};

class Sequence : public Action {
public:
    explicit Sequence(std::vector<Action*> list) {
        for (Action* a : list)
            if (a) list_.emplace_back(a);
    }
    float duration() const override {
        float d = 0;
        for (auto& a : list_) d += a->duration();
        return d;
    }
    void start(Node* t) override {
        Action::start(t);
        at_ = 0;
        // Later members start when their turn comes, so they read the node as the one before left
        // it.
        if (!list_.empty()) list_[0]->start(t);
    }
    double step(double dt) override {
        while (at_ < list_.size()) {
            double left = list_[at_]->step(dt);
            if (left < 0) return -1;
            if (++at_ == list_.size()) break;
            // Time the ended member did not use goes to the next one: with delays of 0.1 and 0.2
            // and a step of 0.15, the second delay gets 0.05 at once.
            dt = left;
            list_[at_]->start(target_);
        }
        done_ = true;
        return dt;
    }

private:
    std::vector<Retained<Action>> list_;
    std::size_t at_ = 0;
};

class Together : public Action {
public:
    explicit Together(std::vector<Action*> list) {
        for (Action* a : list)
            if (a) list_.push_back({Retained<Action>(a), false});
    }
    float duration() const override {
        float d = 0;
        for (auto& m : list_) d = std::max(d, m.action->duration());
        return d;
    }
    void start(Node* t) override {
        Action::start(t);
        for (auto& m : list_) {
            m.finished = false;
            m.action->start(t);
        }
    }
    double step(double dt) override {
        double left = dt;
        bool all = true;
        for (auto& m : list_) {
            if (m.finished) continue;
            double l = m.action->step(dt);
            if (l < 0) {
                all = false;
            } else {
                m.finished = true;
                // The smallest leftover belongs to the member that ended last. With delays of 0.1
                // and 0.3 and steps of 0.2, the first step returns -1 and the second returns 0.1.
                left = std::min(left, l);
            }
        }
        if (!all) return -1;
        done_ = true;
        return left;
    }

private:
    struct Member {
        Retained<Action> action;
        bool finished;
    };
    std::vector<Member> list_;
};

// Repeats its body until stopped, since step returns -1 on every path; a member placed after it in
// a sequence is not reached.
class Forever : public Action {
public:
    explicit Forever(Action* a) : inner_(a) {}
    void start(Node* t) override {
        Action::start(t);
        if (inner_) inner_->start(t);
    }
    double step(double dt) override {
        if (!inner_) return -1;
        // A zero-length body runs once a step instead of spinning.
        for (int guard = 0; guard < 1000; ++guard) {
            // Leftover time flows into the next round: a delay of 0.1 with a step of 0.25 ends
            // twice and is 0.05 into its third round. After 1000 rounds in one step the rest is
            // dropped.
            double left = inner_->step(dt);
            if (left < 0) return -1;
            inner_->start(target_);
            if (inner_->duration() <= 0 || left <= 0) return -1;
            dt = left;
        }
        return -1;
    }

private:
    Retained<Action> inner_;
};

// Bends the time of another interval action. The inner one is started for its start values, but
// its own step is not called; this clock drives it through update.
class ElasticOut : public IntervalAction {
public:
    ElasticOut(IntervalAction* inner, float period)
        : IntervalAction(inner->duration()), inner_(inner), period_(period) {}
    void start(Node* t) override {
        IntervalAction::start(t);
        inner_->start(t);
    }
    void update(double t) override {
        double e;
        // The ends are set outright, because at t 1 the formula can still be off by about 0.001.
        if (t <= 0) e = 0;
        else if (t >= 1) e = 1;
        else {
            double p = period_;
            // With a period of 0.3 and t 0.15, the power is 0.354 and the sine 1, so e is about
            // 1.354, beyond the end value.
            e = std::pow(2.0, -10 * t) * std::sin((t - p / 4) * 2 * std::numbers::pi / p) + 1;
        }
        inner_->update(e);
    }

private:
    Retained<IntervalAction> inner_;
    float period_;
};

template <class T, class... A>
Action* make(A&&... args) {
    auto* a = new T(std::forward<A>(args)...);
    a->autorelease();
    return a;
}

}  // namespace

void Action::start(Node* target) {
    target_ = target;
    done_ = false;
}

void IntervalAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0;
}

double IntervalAction::step(double dt) {
    elapsed_ += dt;
    // Testing for zero keeps the division below valid. With a duration of 0.5, 0.4 elapsed and dt
    // 0.2, the end value is set and 0.1 is left over; a zero duration gives back all of dt.
    if (duration_ <= 0 || elapsed_ >= duration_) {
        update(1);
        done_ = true;
        return duration_ <= 0 ? elapsed_ : elapsed_ - duration_;
    }
    update(elapsed_ / duration_);
    return -1;
}

void runAction(Node* node, Action* action) { Manager::instance().run(node, action); }
void stopActions(Node* node) { Manager::instance().stopIf(node, nullptr); }
// Finds outermost actions; one inside a composite is not in the manager's list. The same holds for
// the lookups by tag.
void stopAction(Node* node, Action* action) {
    Manager::instance().stopIf(node, [action](Action* a) { return a == action; });
}
void stopActionsByTag(Node* node, int tag) {
    Manager::instance().stopIf(node, [tag](Action* a) { return a->tag() == tag; });
}
Action* actionByTag(Node* node, int tag) {
    for (Action* a : Manager::instance().of(node))
        if (a->tag() == tag) return a;
    return nullptr;
}
// The pointers are borrowed: stopping an action may free an entry of the returned list.
std::vector<Action*> runningActions(const Node* node) { return Manager::instance().of(node); }
std::size_t runningActionCount() { return Manager::instance().live(); }

namespace action {
Action* moveTo(float d, Vec2 to) { return make<Move>(d, to, false); }
Action* moveBy(float d, Vec2 delta) { return make<Move>(d, delta, true); }
Action* scaleTo(float d, float s) { return make<Scale>(d, s, s); }
Action* scaleTo(float d, float sx, float sy) { return make<Scale>(d, sx, sy); }
Action* rotateTo(float d, float degrees) { return make<Rotate>(d, degrees); }
Action* jumpBy(float d, Vec2 delta, float height, int jumps) { return make<Jump>(d, delta, height, jumps); }
Action* delay(float d) { return make<Delay>(d); }
Action* call(std::function<void()> fn) {
    return make<Instant>([fn = std::move(fn)](Node*) {
        if (fn) fn();
    });
}
Action* show() {
    return make<Instant>([](Node* n) { n->setVisible(true); });
}
Action* hide() {
    return make<Instant>([](Node* n) { n->setVisible(false); });
}
Action* removeFromParent() {
    return make<Instant>([](Node* n) { n->removeFromParent(true); });
}
Action* sequence(std::vector<Action*> actions) { return make<Sequence>(std::move(actions)); }
Action* together(std::vector<Action*> actions) { return make<Together>(std::move(actions)); }
Action* forever(Action* a) { return make<Forever>(a); }
// The ease works through update, so it needs an interval action. A sequence, a call or null is
// logged and handed back unchanged.
Action* elasticOut(Action* a, float period) {
    auto* interval = dynamic_cast<IntervalAction*>(a);
    if (!interval) {
        engineError("elasticOut needs a timed action");
        return a;
    }
    return make<ElasticOut>(interval, period <= 0 ? 0.3f : period);
}
}  // namespace action

}  // namespace engine
