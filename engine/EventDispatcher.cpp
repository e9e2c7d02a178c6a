#include "engine/EventDispatcher.h"

#include <algorithm>
#include <array>
#include <deque>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

struct EventDispatcher::Binding {
    const Node* node = nullptr;  // null while the slot is free
    TouchTarget* target = nullptr;
    bool hitOnly = true;                    // the target's offeredOnHitOnly(), read once
    std::vector<TouchListener*> listeners;  // retained, in order of addition
    std::uint64_t listedAs = 0;             // the serial of its entry while in the running scene's tree, else 0

    // Free again, keeping the list's room: the next node bound here (each box's backdrop, as the
    // boxes open and close) makes no list of its own.
    void clear() {
        node = nullptr;
        target = nullptr;
        hitOnly = true;
        listeners.clear();
        listedAs = 0;
    }
};

// A node that takes touches in the running scene's tree. Valid while its binding still carries
// the serial: a node that left, or died and whose address came back, is then passed over.
struct EventDispatcher::Entry {
    Node* node;
    Binding* binding;
    std::uint64_t serial;
};

// One node on the way from the scene down to the listed node a walk stands at.
struct EventDispatcher::Level {
    Node* node;
    Vec2 point;  // the touch in the node's space, once known
    bool known;
    bool visible;     // it and every ancestor
    signed char cut;  // a clipping target above or here cuts the point off its descendants; -1 unknown
};

struct EventDispatcher::Candidate {
    Node* node;
    TouchTarget* target;
    TouchListener* listener;
    bool hit;
    bool dead;
    bool hitOnly;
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
struct Queued {
    TouchPhase phase;
    int id;
    Vec2 point;
};

// Open addressing over node pointers: the walk asks it once per node, so misses must be cheap.
template <class V>
class FlatIndex {
public:
    V* find(const Node* k) const {
        if (used_ == 0 || !maybe(k)) return nullptr;
        for (std::size_t i = slot(k);; i = (i + 1) & mask_) {
            const Node* key = slots_[i].key;
            if (key == k) return slots_[i].value;
            if (key == nullptr) return nullptr;
        }
    }
    void insert(const Node* k, V* v) {
        if ((used_ + tombs_ + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(64, (used_ + 1) * 4));
        std::size_t at = SIZE_MAX;
        for (std::size_t i = slot(k);; i = (i + 1) & mask_) {
            const Node* key = slots_[i].key;
            if (key == k) {
                slots_[i].value = v;
                return;
            }
            if (key == tomb() && at == SIZE_MAX) at = i;
            if (key == nullptr) {
                if (at == SIZE_MAX) at = i;
                else --tombs_;
                break;
            }
        }
        slots_[at] = {k, v};
        ++used_;
        auto b = bit(k);
        filter_[b >> 6] |= std::uint64_t(1) << (b & 63);
    }
    void erase(const Node* k) {
        if (used_ == 0) return;
        for (std::size_t i = slot(k);; i = (i + 1) & mask_) {
            const Node* key = slots_[i].key;
            if (key == k) {
                slots_[i] = {tomb(), nullptr};
                --used_;
                ++tombs_;
                stale_ = true;
                return;
            }
            if (key == nullptr) return;
        }
    }
    // Erased keys leave their filter bits behind; clear them before a walk leans on the filter.
    void refreshFilter() {
        if (!stale_) return;
        stale_ = false;
        filter_.fill(0);
        for (auto& s : slots_)
            if (s.key && s.key != tomb()) {
                auto b = bit(s.key);
                filter_[b >> 6] |= std::uint64_t(1) << (b & 63);
            }
    }
    void clear() {
        stale_ = false;
        filter_.fill(0);
        slots_.clear();
        mask_ = 0;
        used_ = tombs_ = 0;
    }

private:
    struct Slot {
        const Node* key;
        V* value;
    };
    // One bit per pointer hash, in the first cache lines: most nodes bind nothing and stop here.
    static std::size_t bit(const Node* k) {
        auto v = reinterpret_cast<std::uintptr_t>(k);
        return std::size_t((v >> 4) * 0xD6E8FEB86659FD93ull >> 49);
    }
    bool maybe(const Node* k) const {
        auto b = bit(k);
        return (filter_[b >> 6] >> (b & 63)) & 1;
    }
    static const Node* tomb() { return reinterpret_cast<const Node*>(std::uintptr_t(1)); }
    std::size_t slot(const Node* k) const {
        auto v = reinterpret_cast<std::uintptr_t>(k);
        return std::size_t((v >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask_;
    }
    void rehash(std::size_t want) {
        std::size_t cap = 64;
        while (cap < want) cap <<= 1;
        auto old = std::move(slots_);
        slots_.assign(cap, Slot{nullptr, nullptr});
        filter_.fill(0);
        mask_ = cap - 1;
        used_ = tombs_ = 0;
        for (auto& s : old)
            if (s.key && s.key != tomb()) insert(s.key, s.value);
    }
    std::vector<Slot> slots_;
    std::array<std::uint64_t, 512> filter_{};
    std::size_t mask_ = 0;
    std::size_t used_ = 0, tombs_ = 0;
    bool stale_ = false;
};
}  // namespace

struct EventDispatcher::Impl {
    // Stable storage: entries point into it, and a freed binding is only ever reused.
    std::deque<Binding> bindings;
    std::vector<Binding*> free;
    FlatIndex<Binding> index;
    // The nodes of the running scene that take touches, in the order a touch is offered to them,
    // so a touch never walks the nodes that take none. Nodes that joined since wait in `joined`;
    // entries of nodes that left are dropped before the next touch reads the order.
    std::vector<Entry> order;
    std::vector<Entry> joined;
    std::size_t left = 0;
    bool reordered = false;  // a z changed: the whole order is sorted again
    std::uint64_t listSerial = 0;
    std::vector<Level> levels;
    std::vector<Node*> chain;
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
    detail::addNodeCleanupHook([this](Node* n, bool dying) { onNodeGone(n, dying); });
    detail::addResetHook([this] { reset(); });
    detail::setTouchSink([this](TouchPhase p, int id, float x, float y) { dispatch(p, id, {x, y}); });
    detail::setTreeChangeHook([this](Node* n, TreeChange c) { onTreeChange(n, c); });
}

EventDispatcher::Binding* EventDispatcher::binding(const Node* node) const { return impl_->index.find(node); }

EventDispatcher::Binding& EventDispatcher::bindingFor(Node* node) {
    if (Binding* b = impl_->index.find(node)) return *b;
    Binding* b;
    if (!impl_->free.empty()) {
        b = impl_->free.back();
        impl_->free.pop_back();
    } else {
        b = &impl_->bindings.emplace_back();
    }
    b->clear();
    b->node = node;
    impl_->index.insert(node, b);
    node->touchBound_ = true;
    if (node->entered_) list(node, *b);
    return *b;
}

void EventDispatcher::dropIfEmpty(const Node* node) {
    Binding* b = binding(node);
    if (b && !b->target && b->listeners.empty()) {
        unlist(*b);
        // A dying node is still a Node here: its destructor runs the clean-up hooks first.
        const_cast<Node*>(node)->touchBound_ = false;
        impl_->index.erase(node);
        b->clear();
        impl_->free.push_back(b);
    }
}

void EventDispatcher::list(Node* node, Binding& b) {
    if (b.listedAs) return;
    b.listedAs = ++impl_->listSerial;
    impl_->joined.push_back({node, &b, b.listedAs});
}

void EventDispatcher::unlist(Binding& b) {
    if (!b.listedAs) return;
    b.listedAs = 0;
    // Entries of nodes that left are dropped now and then even when no touch comes, so a scene
    // that keeps adding and removing widgets holds no more of them than it shows.
    Impl& im = *impl_;
    if (++im.left > 64 && im.left * 2 > im.order.size() + im.joined.size()) dropLeft();
}

void EventDispatcher::dropLeft() {
    Impl& im = *impl_;
    auto gone = [](const Entry& e) { return e.binding->listedAs != e.serial; };
    std::erase_if(im.order, gone);
    std::erase_if(im.joined, gone);
    im.left = 0;
}

void EventDispatcher::onTreeChange(Node* node, TreeChange change) {
    switch (change) {
    case TreeChange::Entered:
        if (Binding* b = binding(node)) list(node, *b);
        break;
    case TreeChange::Left:
        if (Binding* b = binding(node)) unlist(*b);
        break;
    case TreeChange::Reordered: impl_->reordered = true; break;
    }
}

namespace {
// Where a node stands in the offer: from the scene down, each node's place among its siblings,
// later first (a higher z, or the same z added later), then the node itself, which comes after
// its children of z 0 and up and before those below 0. A touch is offered in descending order
// of these places, compared level by level.
using Place = std::pair<long long, std::uint64_t>;
constexpr Place kSelf{-1, 0};
}  // namespace

void EventDispatcher::putInOrder() {
    Impl& im = *impl_;
    if (!im.left && im.joined.empty() && !im.reordered) return;
    if (im.left) dropLeft();
    std::vector<const Node*> chain;
    auto placeOf = [&chain](const Node* n, std::vector<Place>& out) {
        chain.clear();
        for (const Node* p = n; p->parent(); p = p->parent()) chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) out.push_back({2LL * (*it)->z(), (*it)->arrival_});
        out.push_back(kSelf);
    };
    if (im.reordered || im.joined.size() * 8 > im.order.size()) {
        im.order.insert(im.order.end(), im.joined.begin(), im.joined.end());
        std::vector<Place> keys;
        struct Keyed {
            std::size_t from, to;
            Entry entry;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(im.order.size());
        for (const Entry& e : im.order) {
            const std::size_t from = keys.size();
            placeOf(e.node, keys);
            keyed.push_back({from, keys.size(), e});
        }
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            return std::lexicographical_compare(
                keys.begin() + std::ptrdiff_t(b.from), keys.begin() + std::ptrdiff_t(b.to),
                keys.begin() + std::ptrdiff_t(a.from), keys.begin() + std::ptrdiff_t(a.to));
        });
        for (std::size_t i = 0; i < keyed.size(); ++i) im.order[i] = keyed[i].entry;
    } else {
        std::vector<Place> ka, kb;
        auto before = [&](const Entry& a, const Entry& b) {
            ka.clear();
            kb.clear();
            placeOf(a.node, ka);
            placeOf(b.node, kb);
            return std::lexicographical_compare(kb.begin(), kb.end(), ka.begin(), ka.end());
        };
        for (const Entry& e : im.joined)
            im.order.insert(std::upper_bound(im.order.begin(), im.order.end(), e, before), e);
    }
    im.joined.clear();
    im.reordered = false;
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
    // A widget cleaned up holds its target and no listener: there is nothing to take.
    if (b->listeners.empty() && b->target) return;
    auto list = std::move(b->listeners);
    b->listeners.clear();
    dropIfEmpty(node);
    for (TouchListener* l : list) {
        l->removed_ = true;
        l->release();
    }
    // The room goes back to the binding, free or bound again meanwhile, when it has none.
    if (b->listeners.capacity() == 0) {
        list.clear();
        b->listeners.swap(list);
    }
}

std::vector<TouchListener*> EventDispatcher::listenersOf(const Node* node) const {
    Binding* b = binding(node);
    return b ? b->listeners : std::vector<TouchListener*>{};
}

std::size_t EventDispatcher::listenerCount() const {
    std::size_t n = 0;
    for (auto& b : impl_->bindings) n += b.listeners.size();
    return n;
}

void EventDispatcher::bindTarget(Node* node, TouchTarget* target) {
    Binding& b = bindingFor(node);
    b.target = target;
    b.hitOnly = target && target->offeredOnHitOnly();
}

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
    // The node's own mark says whether it is bound: most nodes of a tree cleaned up are not, and a
    // dying one is still a Node here.
    if (node->touchBound_) {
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

namespace {
bool containsPoint(const Node* n, Vec2 world) {
    Vec2 p = n->toLocal(world);
    Size s = n->contentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}
}  // namespace

bool EventDispatcher::hitsVisibly(const Node* node, Vec2 world) const {
    Scene* scene = Director::instance().runningScene();
    const Node* top = node;
    for (const Node* n = node; n; n = n->parent()) {
        if (!n->isVisible()) return false;
        top = n;
    }
    if (!scene || top != static_cast<const Node*>(scene)) return false;
    if (clippedBy(node, world)) return false;
    return containsPoint(node, world);
}

const Node* EventDispatcher::clippedBy(const Node* node, Vec2 world) const {
    for (const Node* n = node->parent(); n; n = n->parent()) {
        Binding* b = binding(n);
        if (b && b->target && b->target->clipsTouches() && !containsPoint(n, world)) return n;
    }
    return nullptr;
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
    // x / 1 is x: most nodes are unscaled and a division is the dearest step here.
    if (sx != 1) x = sx != 0 ? x / sx : 0;
    if (sy != 1) y = sy != 0 ? y / sy : 0;
    return {float(x + ax), float(y + ay)};
}
}  // namespace

Vec2 EventDispatcher::localAt(std::size_t k, Vec2 world) {
    auto& levels = impl_->levels;
    std::size_t j = k + 1;
    while (j > 0 && !levels[j - 1].known) --j;
    Vec2 p = j == 0 ? world : levels[j - 1].point;
    for (; j <= k; ++j) {
        p = intoChild(levels[j].node, p);
        levels[j].point = p;
        levels[j].known = true;
    }
    return p;
}

bool EventDispatcher::cutBelow(std::size_t k, Vec2 world) {
    Level& l = impl_->levels[k];
    if (l.cut >= 0) return l.cut > 0;
    bool cut = k > 0 && cutBelow(k - 1, world);
    // Below a hidden node no widget can claim, so a hidden clipping node cuts nothing more.
    if (!cut && l.visible) {
        Binding* b = binding(l.node);
        if (b && b->target && b->target->clipsTouches()) {
            const Vec2 p = localAt(k, world);
            const Size s = l.node->contentSize();
            cut = !(p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height);
        }
    }
    impl_->levels[k].cut = cut ? 1 : 0;
    return cut;
}

template <class Fn>
std::size_t EventDispatcher::walkListed(Vec2 world, Fn&& fn) {
    putInOrder();
    impl_->index.refreshFilter();
    const Node* scene = Director::instance().runningScene();
    auto& levels = impl_->levels;
    auto& chain = impl_->chain;
    levels.clear();
    const auto& order = impl_->order;
    for (std::size_t i = 0; i < order.size(); ++i) {
        Node* node = order[i].node;
        // Listed nodes come subtree by subtree: the levels of the one before mostly hold the way.
        chain.clear();
        std::size_t keep = 0;
        for (Node* p = node; p; p = p->parent()) {
            std::size_t j = levels.size();
            while (j > 0 && levels[j - 1].node != p) --j;
            if (j > 0) {
                keep = j;
                break;
            }
            chain.push_back(p);
        }
        levels.resize(keep);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const bool shown = (*it)->isVisible() && (levels.empty() || levels.back().visible);
            levels.push_back({*it, {}, false, shown, -1});
        }
        // Only while one scene leaves and the next comes are nodes of another scene listed.
        if (levels.front().node != scene) continue;
        Binding& b = *order[i].binding;
        bool hit = false;
        const std::size_t top = levels.size() - 1;
        if (b.target && levels[top].visible && !(top > 0 && cutBelow(top - 1, world))) {
            const Vec2 p = localAt(top, world);
            const Size s = node->contentSize();
            hit = p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
        }
        if (fn(node, b, hit)) return i;
    }
    return order.size();
}

void EventDispatcher::offer(Node* node, Binding& b, bool hit) {
    if (b.target) impl_->candidates.push_back({node, b.target, nullptr, hit, false, b.hitOnly});
    for (auto it = b.listeners.rbegin(); it != b.listeners.rend(); ++it) {
        (*it)->retain();
        impl_->candidates.push_back({node, nullptr, *it, false, false, false});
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
    if (Director::instance().runningScene()) {
        impl_->collecting = true;
        // Until a handler runs nothing can change, so the order is read in place. From the first
        // one on, what is left of the offer is fixed as it stands: a handler's changes to the tree
        // reach only the next touch.
        bool stopHit = false;
        const std::size_t at = walkListed(point, [&](Node*, Binding& b, bool hit) {
            stopHit = hit;
            if (b.target && (hit || !b.hitOnly) && b.target->acceptsTouches()) return true;
            for (TouchListener* l : b.listeners)
                if (!l->isRemoved() && l->onBegan) return true;
            return false;
        });
        // The loop below passes over what the walk passed over, as nothing has changed yet.
        const auto& order = impl_->order;
        for (std::size_t i = at; i < order.size(); ++i) offer(order[i].node, *order[i].binding, i == at && stopHit);
    }
    Active active{touch, {}};
    bool handlerRan = false;
    for (std::size_t i = 0; i < cands.size(); ++i) {
        Candidate c = cands[i];
        if (c.dead) continue;
        if (c.target) {
            if (!handlerRan && !c.hit && c.hitOnly) continue;
            if (!c.target->acceptsTouches()) continue;
            // Once a handler has run, the tree may have changed since it was walked.
            bool hit = handlerRan ? hitsVisibly(c.node, point) : c.hit;
            if (!hit && c.hitOnly) continue;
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

std::vector<EventDispatcher::Reach> EventDispatcher::reachAt(Vec2 point) {
    std::vector<Reach> out;
    Scene* scene = Director::instance().runningScene();
    if (!scene || depth_ > 0 || impl_->collecting) return out;
    walkListed(point, [&](Node* node, Binding& b, bool hit) {
        // A target offered without a hit decides for itself; counted only where it is hit.
        if (b.target && hit && b.target->acceptsTouches()) out.push_back({node, true, true});
        for (auto it = b.listeners.rbegin(); it != b.listeners.rend(); ++it)
            if (!(*it)->isRemoved() && (*it)->onBegan) out.push_back({node, false, (*it)->swallows()});
        return false;
    });
    return out;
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
    for (auto& b : impl_->bindings) {
        auto listeners = std::move(b.listeners);
        b.listeners.clear();
        for (TouchListener* l : listeners) {
            l->removed_ = true;
            l->release();
        }
        if (b.node) dropIfEmpty(b.node);
    }
}

}  // namespace engine
