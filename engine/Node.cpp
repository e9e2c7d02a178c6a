/*
 * Keeps a tree of reference-counted nodes: who holds whom, in what draw order, when a subtree
 * enters or leaves the tree, and how points map between spaces. Child calls go through childHost()
 * to attach and detach, which hold the parent link, the sorted child list and the reference count
 * in step. A node attached below an entered one enters at once, parents before children; leaving
 * runs children first. Hooks and virtual methods run in the middle of these steps and may change
 * the tree, so the walks use copies of the child list and the flags are set beforehand.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Director.h"
#include "engine/Hooks.h"
#include "engine/Log.h"

namespace engine {
namespace {

// The first number given is 1, so 0 stays the mark of a node that was never attached or given a z.
// Numbers are not reused, which leaves no ties among siblings.
std::uint64_t nextArrival() {
    static std::uint64_t n = 0;
    return ++n;
}

// Strict order for the sorted child lists: lower z first, then earlier arrival. With (z, arrival)
// pairs, (0, 9) comes before (1, 2), and (1, 2) before (1, 5).
bool before(const Node* a, const Node* b, std::uint64_t arrivalA, std::uint64_t arrivalB) {
    if (a->z() != b->z()) return a->z() < b->z();
    return arrivalA < arrivalB;
}

// The children as they stand, for a walk that the walk itself may change (a hook, a subclass): most
// nodes have a few, and those are kept without a heap block for each node walked.
class Snapshot {
public:
    // Up to 8 children go in the inline array, a ninth sends them all to the heap. Only pointers
    // are copied: the snapshot holds no reference to the nodes.
    explicit Snapshot(const std::vector<Node*>& kids) : size_(kids.size()) {
        if (size_ <= kInline) std::copy(kids.begin(), kids.end(), inline_);
        else heap_.assign(kids.begin(), kids.end());
    }
    Node* const* begin() const { return size_ <= kInline ? inline_ : heap_.data(); }
    Node* const* end() const { return begin() + size_; }

private:
    static constexpr std::size_t kInline = 8;
    std::size_t size_;
    Node* inline_[kInline] = {};
    std::vector<Node*> heap_;
};

}  // namespace

Node::Node() = default;

Node::~Node() {
    // True tells the hooks that the node is being destroyed; cleanup() passes false.
    detail::runNodeCleanupHooks(this, true);
    Scheduler::instance().unscheduleAll(this);
    std::vector<Node*> kids;
    // The list is emptied before any child is let go, so code run by a child's exit finds no
    // children here and no parent above it.
    kids.swap(children_);
    for (Node* child : kids) {
        child->parent_ = nullptr;
        if (child->entered_) child->exitTree();
        child->release();
    }
    if (userObject_) userObject_->release();
}

void Node::addChild(Node* child) {
    // A null has no z to read, so it goes straight to attach, which reports it.
    if (child) addChild(child, child->z());
    else childHost()->attach(child, 0);
}

void Node::addChild(Node* child, int z) { childHost()->attach(child, z); }

void Node::addChild(Node* child, int z, int tag) {
    // A refused child keeps the tag it had.
    if (childHost()->attach(child, z)) child->setTag(tag);
}

void Node::addChild(Node* child, int z, const std::string& name) {
    if (childHost()->attach(child, z)) child->setName(name);
}

bool Node::attach(Node* child, int z) {
    if (!child) {
        engineError("addChild of null to \"%s\"", name_.c_str());
        return false;
    }
    if (child->parent_) {
        engineError("addChild of \"%s\", which already has a parent", child->name_.c_str());
        return false;
    }
    // A child without a parent can only clash here as this node itself or the top of its tree.
    // Letting it in would close a loop, and walks up the parents, such as root(), would not end.
    for (const Node* n = this; n; n = n->parent_) {
        if (n == child) {
            engineError("addChild of \"%s\" to itself or its own descendant", child->name_.c_str());
            return false;
        }
    }
    // This reference belongs to the parent's list; detach or the parent's destructor gives it
    // back.
    child->retain();
    child->parent_ = this;
    child->z_ = z;
    child->arrival_ = nextArrival();
    // The new arrival is the latest, so the child lands after its equals: z 1 added to z values 0,
    // 1, 1, 4 goes in at index 3.
    auto at = std::upper_bound(children_.begin(), children_.end(), child,
                               [](const Node* a, const Node* b) { return before(a, b, a->arrival_, b->arrival_); });
    children_.insert(at, child);
    // The parent hears of the child before the child's onEnter runs.
    onChildAdded(child);
    if (entered_) child->enterTree();
    return true;
}

void Node::detach(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // Clean-up first, while the child still reads as part of the tree it leaves.
    if (cleanup) child->cleanup();
    if (child->entered_) child->exitTree();
    // Looked up again because cleanup and exitTree run outside code that may have changed the
    // list, which would leave the first iterator stale.
    it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
    child->parent_ = nullptr;
    // Told before the release, which may destroy the child.
    onChildRemoved(child);
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    // The child's own parent does the work, so this also removes a node that sits under some other
    // parent.
    if (child->parent_) child->parent_->detach(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = childByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(std::string_view name, bool cleanup) {
    // Returns straight after the removal, since that changes the list being walked. Only the first
    // match goes.
    for (Node* c : children())
        if (c->name_ == name) return removeChild(c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    // Takes the front child afresh each time instead of holding an iterator, as a removal may run
    // code that changes the list.
    Node* host = childHost();
    while (!host->children_.empty()) host->detach(host->children_.front(), cleanup);
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->detach(this, cleanup);
}

const std::vector<Node*>& Node::children() const { return childHost()->children_; }

void Node::reserveChildren(std::size_t more) {
    std::vector<Node*>& kids = childHost()->children_;
    kids.reserve(kids.size() + more);
}

Node* Node::childByTag(int tag) const {
    for (Node* c : children())
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::childByName(std::string_view name) const {
    for (Node* c : children())
        if (c->name_ == name) return c;
    detail::noteLookupMiss(this, name);
    return nullptr;
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

bool Node::isRunning() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    Scene* running = Director::instance().runningScene();
    return running && n == running;
}

void Node::setZ(int z) {
    if (parent_) {
        // The siblings stay sorted by z and arrival: this one is found where it stands and moved
        // past the siblings between there and its new place, not the whole list sorted again.
        std::vector<Node*>& kids = parent_->children_;
        const auto order = [](const Node* a, const Node* b) { return before(a, b, a->arrival_, b->arrival_); };
        // The binary search relies on the old z and arrival, so it has to come before they are
        // overwritten.
        const auto at = std::lower_bound(kids.begin(), kids.end(), this, order);
        const bool found = at != kids.end() && *at == this;
        const int was = z_;
        z_ = z;
        // Both searches below leave this node out of their range, as its new values no longer fit
        // its old place. With z values 0, 1, 1, 3, moving the first to 1 rotates it to index 2;
        // moving the last to 0 rotates it to index 1. An unchanged z takes the rightward branch,
        // past its equals.
        arrival_ = nextArrival();
        // Its arrival is the latest: it goes after every sibling of its new z.
        if (!found) parent_->sortChildren();
        else if (z >= was) std::rotate(at, at + 1, std::upper_bound(at + 1, kids.end(), this, order));
        else std::rotate(std::upper_bound(kids.begin(), at, this, order), at, at + 1);
    } else {
        z_ = z;
        arrival_ = nextArrival();
    }
    // A leaf that takes no touches moves no node that does past another: the touch order holds.
    if (entered_ && (touchBound_ || !children_.empty())) detail::runTreeChangeHook(this, TreeChange::Reordered);
}

void Node::sortChildren() {
    std::stable_sort(children_.begin(), children_.end(),
                     [](const Node* a, const Node* b) { return before(a, b, a->arrival_, b->arrival_); });
}

void Node::setUserObject(Object* o) {
    if (o == userObject_) return;
    // Retained before the old one is released, in case the old object held the last reference to
    // the new one.
    if (o) o->retain();
    if (userObject_) userObject_->release();
    userObject_ = o;
}

// Scales and rotates about the anchor point, then moves to the position. With size 20 by 10,
// anchor 0.5, 0.5, scale 2 and position 100, 50, the point 20, 10 gives 120, 60; with the anchor
// ignored, 130, 65.
Vec2 Node::toParent(Vec2 p) const {
    const Vec2 a{anchor_.x * size_.width, anchor_.y * size_.height};
    const double rad = static_cast<double>(rotation_) * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const double dx = static_cast<double>(p.x - a.x) * scaleX_;
    const double dy = static_cast<double>(p.y - a.y) * scaleY_;
    // Clockwise with y up.
    double x = dx * c + dy * s + position_.x;
    double y = -dx * s + dy * c + position_.y;
    if (ignoreAnchor_) {
        x += a.x;
        y += a.y;
    }
    return {static_cast<float>(x), static_cast<float>(y)};
}

// Undoes toParent in reverse order: position, rotation, scale, anchor. A scale of 0 cannot be
// undone, so on that axis each point comes back as the anchor point.
Vec2 Node::fromParent(Vec2 p) const {
    const Vec2 a{anchor_.x * size_.width, anchor_.y * size_.height};
    double x = p.x - position_.x;
    double y = p.y - position_.y;
    if (ignoreAnchor_) {
        x -= a.x;
        y -= a.y;
    }
    const double rad = static_cast<double>(rotation_) * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    double dx = x * c - y * s;
    double dy = x * s + y * c;
    dx = scaleX_ != 0 ? dx / scaleX_ : 0;
    dy = scaleY_ != 0 ? dy / scaleY_ : 0;
    return {static_cast<float>(dx + a.x), static_cast<float>(dy + a.y)};
}

Vec2 Node::toWorld(Vec2 p) const {
    for (const Node* n = this; n; n = n->parent_) p = n->toParent(p);
    return p;
}

Vec2 Node::toLocal(Vec2 world) const {
    std::vector<const Node*> chain;
    // Gathered upwards but applied from the top down, since each step needs a point already in the
    // parent's space.
    for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) world = (*it)->fromParent(world);
    return world;
}

namespace {
// Takes the extremes of all four corners, because rotation or a negative scale can put any of them
// leftmost or lowest.
Rect around(const Vec2 (&corners)[4]) {
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}
}  // namespace

Rect Node::worldBoundingBox() const {
    const Vec2 corners[4] = {toWorld({0, 0}), toWorld({size_.width, 0}), toWorld({0, size_.height}),
                             toWorld({size_.width, size_.height})};
    return around(corners);
}

Rect Node::boundingBox() const {
    const Vec2 corners[4] = {toParent({0, 0}), toParent({size_.width, 0}), toParent({0, size_.height}),
                             toParent({size_.width, size_.height})};
    return around(corners);
}

void Node::schedule(Scheduler::Fn fn, float interval, const std::string& key) {
    Scheduler::instance().schedule(std::move(fn), static_cast<const Object*>(this), interval, kForever, 0.0f, false,
                                   key);
}

void Node::schedule(Scheduler::Fn fn, float interval, unsigned repeat, float delay, const std::string& key) {
    Scheduler::instance().schedule(std::move(fn), static_cast<const Object*>(this), interval, repeat, delay, false,
                                   key);
}

void Node::scheduleOnce(Scheduler::Fn fn, float delay, const std::string& key) {
    Scheduler::instance().scheduleOnce(std::move(fn), static_cast<const Object*>(this), delay, key);
}

void Node::unschedule(const std::string& key) { Scheduler::instance().unschedule(key, this); }

void Node::unscheduleAll() { Scheduler::instance().unscheduleAll(this); }

bool Node::isScheduled(const std::string& key) const { return Scheduler::instance().isScheduled(key, this); }

void Node::enableUpdate() {
    // The call-back holds a bare this; the destructor's unscheduleAll drops it along with the
    // node's other entries.
    schedule([this](float dt) { update(dt); }, 0.0f, "update");
}

void Node::disableUpdate() { unschedule("update"); }

void Node::cleanup() {
    Scheduler::instance().unscheduleAll(this);
    detail::runNodeCleanupHooks(this, false);
    // Copy: a hook or a subclass may change the tree.
    for (Node* c : Snapshot(children_)) {
        // Held during its own cleanup, which may take it out of the tree and drop the parent's
        // reference.
        c->retain();
        c->cleanup();
        c->release();
    }
}

void Node::enterTree() {
    if (entered_) return;
    // Set before onEnter, so a child added there enters through attach, and the loop below then
    // finds it already entered.
    entered_ = true;
    if (touchBound_) detail::runTreeChangeHook(this, TreeChange::Entered);
    // Keeps the node alive until the walk ends, even if onEnter lets go of the last other
    // reference.
    retain();
    onEnter();
    for (Node* c : Snapshot(children_))
        if (c->parent_ == this) c->enterTree();
    release();
}

void Node::exitTree() {
    if (!entered_) return;
    entered_ = false;
    if (touchBound_) detail::runTreeChangeHook(this, TreeChange::Left);
    // A child that an earlier sibling's exit moved elsewhere is passed over by the parent check.
    for (Node* c : Snapshot(children_))
        if (c->parent_ == this) c->exitTree();
    onExit();
}

bool Scene::init() {
    // The position then places the lower left corner, while scale and rotation still turn about
    // the centre.
    setIgnoreAnchor(true);
    setAnchor({0.5f, 0.5f});
    setContentSize(Director::instance().windowSize());
    return true;
}

bool Layer::init() {
    setIgnoreAnchor(true);
    setAnchor({0.5f, 0.5f});
    setContentSize(Director::instance().windowSize());
    return true;
}

ColourLayer* ColourLayer::create(Colour c, float w, float h) {
    ColourLayer* layer = create(c);
    // A null from the shorter create is passed on to the caller.
    if (layer) layer->setContentSize(w, h);
    return layer;
}

namespace {
Node* findIn(Node* root, std::string_view name) {
    if (root->name() == name) return root;
    // Walks the real children, so nodes that a container hides behind childHost() are found too.
    for (Node* c : root->treeChildren())
        if (Node* hit = findIn(c, name)) return hit;
    return nullptr;
}
}  // namespace

Node* findByName(Node* root, std::string_view name) {
    if (!root) return nullptr;
    Node* hit = findIn(root, name);
    // Noted here, once for the whole search, and not in findIn, where each branch without the name
    // would count as a miss.
    if (!hit) detail::noteLookupMiss(root, name);
    return hit;
}

}  // namespace engine
