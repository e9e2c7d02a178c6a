#include "engine/EventDispatcher.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

struct EventDispatcher::Binding {
    TouchTarget* target = nullptr;
    std::vector<TouchListener*> listeners;  // retained, in order of addition
};

struct EventDispatcher::Candidate {
    Node* node;
    TouchTarget* target;
    TouchListener* listener;
    bool hit;
    bool dead;
};

struct EventDispatcher::Claim {
    Node* node;
    TouchTarget* target;
    Retained<TouchListener> listener;
    bool dead;
};

struct EventDispatcher::Active {
    Touch touch;
    std::vector<Claim> claims;
};

namespace {
struct PtrHash {
    std::size_t operator()(const Node* p) const noexcept {
        auto v = reinterpret_cast<std::uintptr_t>(p);
        return std::size_t((v >> 4) * 0x9E3779B97F4A7C15ull >> 16);
    }
};
struct Queued {
    TouchPhase phase;
    int id;
    Vec2 point;
};
}  // namespace

struct EventDispatcher::Impl {
    std::unordered_map<const Node*, Binding, PtrHash> bindings;
    std::vector<Candidate> candidates;
    bool collecting = false;
    std::vector<Active> active;
    std::deque<Queued> queue;
    std::uint64_t serial = 0;
};

TouchListener* TouchListener::create() {
    auto* l = new TouchListener;
    l->autorelease();
    return l;
}

EventDispatcher& EventDispatcher::instance() {
    static EventDispatcher* d = new EventDispatcher;
    return *d;
}

EventDispatcher::EventDispatcher() : impl_(new Impl) {
    impl_->bindings.reserve(1024);
    detail::addNodeCleanupHook([this](Node* n, bool dying) { onNodeGone(n, dying); });
    detail::addResetHook([this] { reset(); });
    detail::setTouchSink([this](TouchPhase p, int id, float x, float y) { dispatch(p, id, {x, y}); });
}

EventDispatcher::Binding* EventDispatcher::binding(const Node* node) const {
    auto it = impl_->bindings.find(node);
    return it == impl_->bindings.end() ? nullptr : &it->second;
}

EventDispatcher::Binding& EventDispatcher::bindingFor(Node* node) { return impl_->bindings[node]; }

void EventDispatcher::dropIfEmpty(const Node* node) {
    auto it = impl_->bindings.find(node);
    if (it != impl_->bindings.end() && !it->second.target && it->second.listeners.empty())
        impl_->bindings.erase(it);
}

void EventDispatcher::add(TouchListener* listener, Node* node) {
    if (!listener || !node) {
        engineError("touch listener: add with a null %s", listener ? "node" : "listener");
        return;
    }
    if (listener->node_ && !listener->removed_) {
        engineError("touch listener: already added");
        return;
    }
    listener->retain();
    listener->node_ = node;
    listener->removed_ = false;
    listener->serial_ = ++impl_->serial;
    bindingFor(node).listeners.push_back(listener);
}

void EventDispatcher::remove(TouchListener* listener) {
    if (!listener || listener->removed_ || !listener->node_) return;
    Binding* b = binding(listener->node_);
    if (!b) return;
    auto it = std::find(b->listeners.begin(), b->listeners.end(), listener);
    if (it == b->listeners.end()) return;
    b->listeners.erase(it);
    listener->removed_ = true;
    const Node* node = listener->node_;
    dropIfEmpty(node);
    listener->release();
}

void EventDispatcher::removeAll(Node* node) {
    Binding* b = binding(node);
    if (!b) return;
    auto list = std::move(b->listeners);
    b->listeners.clear();
    dropIfEmpty(node);
    for (TouchListener* l : list) {
        l->removed_ = true;
        l->release();
    }
}

std::vector<TouchListener*> EventDispatcher::listenersOf(const Node* node) const {
    Binding* b = binding(node);
    return b ? b->listeners : std::vector<TouchListener*>{};
}

std::size_t EventDispatcher::listenerCount() const {
    std::size_t n = 0;
    for (auto& [k, b] : impl_->bindings) n += b.listeners.size();
    return n;
}

void EventDispatcher::bindTarget(Node* node, TouchTarget* target) { bindingFor(node).target = target; }

void EventDispatcher::unbindTarget(Node* node) {
    if (Binding* b = binding(node)) b->target = nullptr;
    dropIfEmpty(node);
    for (auto& c : impl_->candidates)
        if (c.node == node && c.target) c.dead = true;
    for (auto& a : impl_->active)
        for (auto& c : a.claims)
            if (c.node == node && c.target) c.dead = true;
}

void EventDispatcher::onNodeGone(Node* node, bool dying) {
    if (binding(node)) {
        removeAll(node);
        if (dying) unbindTarget(node);
    }
    if (impl_->collecting)
        for (auto& c : impl_->candidates)
            if (c.node == node) c.dead = true;
    for (auto& a : impl_->active)
        for (auto& c : a.claims)
            if (c.node == node) c.dead = true;
}

bool EventDispatcher::hitsVisibly(const Node* node, Vec2 world) const {
    Scene* scene = Director::instance().runningScene();
    const Node* top = node;
    for (const Node* n = node; n; n = n->parent()) {
        if (!n->isVisible()) return false;
        top = n;
    }
    if (!scene || top != static_cast<const Node*>(scene)) return false;
    auto inside = [world](const Node* n) {
        Vec2 p = n->toLocal(world);
        Size s = n->contentSize();
        return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
    };
    for (const Node* n = node->parent(); n; n = n->parent()) {
        Binding* b = binding(n);
        if (b && b->target && b->target->clipsTouches() && !inside(n)) return false;
    }
    return inside(node);
}

namespace {
// Node::fromParent without the trigonometry when there is no rotation (the same arithmetic).
inline Vec2 intoChild(const Node* n, Vec2 p) {
    if (n->rotation() != 0) return n->fromParent(p);
    const Vec2 anchor = n->anchor();
    const Size size = n->contentSize();
    const float ax = anchor.x * size.width, ay = anchor.y * size.height;
    double x = double(p.x) - n->position().x;
    double y = double(p.y) - n->position().y;
    if (n->ignoresAnchor()) {
        x -= ax;
        y -= ay;
    }
    const float sx = n->scaleX(), sy = n->scaleY();
    x = sx != 0 ? x / sx : 0;
    y = sy != 0 ? y / sy : 0;
    return {float(x + ax), float(y + ay)};
}
}  // namespace

void EventDispatcher::collect(Node* node, Vec2 local, bool visible, bool clipped) {
    const Size size = node->contentSize();
    const bool inside = local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
    visible = visible && node->isVisible();
    Binding* b = impl_->bindings.empty() ? nullptr : binding(node);
    bool clipsBelow = clipped;
    if (b && b->target && b->target->clipsTouches() && !inside) clipsBelow = true;

    const auto& kids = node->treeChildren();
    std::size_t i = kids.size();
    while (i > 0 && kids[i - 1]->z() >= 0) {
        Node* c = kids[--i];
        collect(c, intoChild(c, local), visible, clipsBelow);
    }
    if (b) {
        if (b->target) impl_->candidates.push_back({node, b->target, nullptr, visible && !clipped && inside, false});
        for (auto it = b->listeners.rbegin(); it != b->listeners.rend(); ++it) {
            (*it)->retain();
            impl_->candidates.push_back({node, nullptr, *it, false, false});
        }
    }
    while (i > 0) {
        Node* c = kids[--i];
        collect(c, intoChild(c, local), visible, clipsBelow);
    }
}

bool EventDispatcher::began(int id, Vec2 point) {
    for (auto& a : impl_->active) {
        if (a.touch.id == id) {
            engineError("touch %d began while it is down", id);
            return false;
        }
    }
    Touch touch;
    touch.id = id;
    touch.location = touch.start = touch.previous = point;
    touch.locationInView = {point.x, Director::instance().windowSize().height - point.y};

    auto& cands = impl_->candidates;
    cands.clear();
    if (Scene* scene = Director::instance().runningScene()) {
        impl_->collecting = true;
        collect(scene, intoChild(scene, point), true, false);
    }
    Active active{touch, {}};
    bool handlerRan = false;
    for (std::size_t i = 0; i < cands.size(); ++i) {
        Candidate c = cands[i];
        if (c.dead) continue;
        if (c.target) {
            if (!c.target->acceptsTouches()) continue;
            // Once a handler has run, the tree may have changed since it was walked.
            bool hit = handlerRan ? hitsVisibly(c.node, point) : c.hit;
            if (!hit && c.target->offeredOnHitOnly()) continue;
            Retained<Node> hold(c.node);
            handlerRan = true;
            if (c.target->onTouchBegan(touch) && !cands[i].dead) {
                active.claims.push_back({c.node, c.target, {}, false});
                break;
            }
        } else {
            if (c.listener->isRemoved() || !c.listener->onBegan) continue;
            Retained<Node> hold(c.node);
            handlerRan = true;
            auto fn = c.listener->onBegan;
            if (fn(touch) && !c.listener->isRemoved() && !cands[i].dead) {
                active.claims.push_back({c.node, nullptr, Retained<TouchListener>(c.listener), false});
                if (c.listener->swallows()) break;
            }
        }
    }
    impl_->collecting = false;
    for (auto& c : cands)
        if (c.listener) c.listener->release();
    cands.clear();
    if (active.claims.empty()) return false;
    impl_->active.push_back(std::move(active));
    return true;
}

bool EventDispatcher::process(TouchPhase phase, int id, Vec2 point) {
    if (phase == TouchPhase::Began) return began(id, point);
    auto find = [&]() -> Active* {
        for (auto& a : impl_->active)
            if (a.touch.id == id) return &a;
        return nullptr;
    };
    Active* a = find();
    if (!a) return false;
    a->touch.previous = a->touch.location;
    a->touch.location = point;
    a->touch.locationInView = {point.x, Director::instance().windowSize().height - point.y};
    Touch touch = a->touch;
    for (std::size_t i = 0;; ++i) {
        a = find();
        if (!a || i >= a->claims.size()) break;
        if (a->claims[i].dead) continue;
        Claim& c = a->claims[i];
        Retained<Node> hold(c.node);
        Retained<TouchListener> listener = c.listener;
        TouchTarget* target = c.target;
        if (target) {
            if (phase == TouchPhase::Moved) target->onTouchMoved(touch);
            else if (phase == TouchPhase::Ended) target->onTouchEnded(touch);
            else target->onTouchCancelled(touch);
        } else if (!listener->isRemoved()) {
            auto fn = phase == TouchPhase::Moved   ? listener->onMoved
                      : phase == TouchPhase::Ended ? listener->onEnded
                                                   : listener->onCancelled;
            if (fn) fn(touch);
        }
    }
    if (phase != TouchPhase::Moved) {
        auto& list = impl_->active;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->touch.id == id) {
                list.erase(it);
                break;
            }
        }
    }
    return true;
}

bool EventDispatcher::dispatch(TouchPhase phase, int id, Vec2 point) {
    if (depth_ > 0) {
        impl_->queue.push_back({phase, id, point});
        return false;
    }
    ++depth_;
    bool result = process(phase, id, point);
    while (!impl_->queue.empty()) {
        Queued q = impl_->queue.front();
        impl_->queue.pop_front();
        process(q.phase, q.id, q.point);
    }
    --depth_;
    return result;
}

std::vector<int> EventDispatcher::activeTouches() const {
    std::vector<int> out;
    for (auto& a : impl_->active) out.push_back(a.touch.id);
    return out;
}

void EventDispatcher::reset() {
    impl_->active.clear();
    impl_->queue.clear();
    for (auto& [node, b] : impl_->bindings) {
        for (TouchListener* l : b.listeners) {
            l->removed_ = true;
            l->release();
        }
        b.listeners.clear();
    }
    std::erase_if(impl_->bindings, [](auto& kv) { return !kv.second.target; });
}

}  // namespace engine
