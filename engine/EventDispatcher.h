#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Hooks.h"
#include "engine/Object.h"

namespace engine {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 start;
    Vec2 previous;
    // Design points with y down.
    Vec2 locationInView;
};

// A one-by-one touch listener bound to a node (scene-graph priority).
class TouchListener : public Object {
public:
    static TouchListener* create();
    const char* typeName() const override { return "TouchListener"; }

    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    void setSwallow(bool on) { swallow_ = on; }
    bool swallows() const { return swallow_; }
    Node* node() const { return node_; }
    bool isRemoved() const { return removed_; }

private:
    friend class EventDispatcher;
    bool swallow_ = false;
    bool removed_ = false;
    Node* node_ = nullptr;
    std::uint64_t serial_ = 0;
};

// Widgets and tables: the dispatcher offers them touches in scene-graph order.
class TouchTarget {
public:
    virtual ~TouchTarget() = default;
    // Read once, when the target binds. Widgets are offered a touch only when its point lies in
    // them, they and their ancestors are visible and no clipping ancestor cuts the point off.
    virtual bool offeredOnHitOnly() const { return true; }
    // False: not offered at all (a widget with touch off).
    virtual bool acceptsTouches() const { return true; }
    // Descendants are hit only inside this node.
    virtual bool clipsTouches() const { return false; }
    // True claims (and swallows) the touch.
    virtual bool onTouchBegan(const Touch& touch) = 0;
    virtual void onTouchMoved(const Touch& touch) {}
    virtual void onTouchEnded(const Touch& touch) {}
    virtual void onTouchCancelled(const Touch& touch) {}
};

class EventDispatcher {
public:
    static EventDispatcher& instance();

    // Retained; removed on the node's clean-up or destruction.
    void add(TouchListener* listener, Node* node);
    void remove(TouchListener* listener);
    void removeAll(Node* node);
    std::vector<TouchListener*> listenersOf(const Node* node) const;
    std::size_t listenerCount() const;

    void bindTarget(Node* node, TouchTarget* target);
    void unbindTarget(Node* node);

    // Design points; a touch injected from inside a handler waits until the current one is done.
    // Began: whether anything claimed it.
    bool dispatch(TouchPhase phase, int id, Vec2 point);
    bool isDispatching() const { return depth_ > 0; }
    std::vector<int> activeTouches() const;
    // The point inside the node visibly: running, visible chain, within clipping ancestors and
    // its own content rect.
    bool hitsVisibly(const Node* node, Vec2 world) const;
    // The nearest ancestor that cuts touches at the point off the node (a clipping list the
    // point lies outside of), or null.
    const Node* clippedBy(const Node* node, Vec2 world) const;

    // Whom a touch beginning at the point would be offered to, in the order it would be, without
    // offering it: the widgets it hits that take touches, and every listener with a began
    // handler (a listener decides for itself). Empty while a touch is being dispatched.
    struct Reach {
        Node* node;
        bool widget;
        bool swallows;  // a listener that claims stops the offer; a claiming widget always does
    };
    std::vector<Reach> reachAt(Vec2 point);

    void reset();

private:
    EventDispatcher();
    struct Binding;
    struct Candidate;
    struct Claim;
    struct Active;

    struct Entry;
    struct Level;

    Binding* binding(const Node* node) const;
    Binding& bindingFor(Node* node);
    void dropIfEmpty(const Node* node);
    void onNodeGone(Node* node, bool dying);
    void onTreeChange(Node* node, TreeChange change);
    void list(Node* node, Binding& binding);
    void unlist(Binding& binding);
    void dropLeft();
    void putInOrder();
    bool process(TouchPhase phase, int id, Vec2 point);
    bool began(int id, Vec2 point);
    // Each listed node front to back with whether the point hits it (for a target), until fn
    // returns true; gives the index it stopped at, or the count.
    template <class Fn>
    std::size_t walkListed(Vec2 point, Fn&& fn);
    Vec2 localAt(std::size_t level, Vec2 world);
    bool cutBelow(std::size_t level, Vec2 world);
    void offer(Node* node, Binding& binding, bool hit);

    struct Impl;
    Impl* impl_;
    int depth_ = 0;
};

}  // namespace engine
