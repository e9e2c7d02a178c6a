#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Hooks.h"
#include "engine/Object.h"
#include "engine/Scheduler.h"

namespace engine {

namespace ui {
class LayoutLoader;
}

class Node : public Object {
public:
    static Node* create() { return engine::create<Node>(); }
    Node();
    ~Node() override;

    virtual bool init() { return true; }
    const char* typeName() const override { return "Node"; }

    // Child calls act on childHost() (a scroll view's inner container); the real tree is
    // treeChildren() and parent(). Adding null, a parented node, this or an ancestor is refused.
    void addChild(Node* child);
    void addChild(Node* child, int z);
    void addChild(Node* child, int z, int tag);
    void addChild(Node* child, int z, const std::string& name);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(std::string_view name, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    const std::vector<Node*>& children() const;
    // Room for that many more children, for a builder that knows how many it is adding.
    void reserveChildren(std::size_t more);
    std::size_t childCount() const { return children().size(); }
    Node* childByTag(int tag) const;
    Node* childByName(std::string_view name) const;
    template <class T>
    T* childByName(std::string_view name) const {
        return dynamic_cast<T*>(childByName(name));
    }

    // Sorted by z, ties by order of addition.
    const std::vector<Node*>& treeChildren() const { return children_; }
    Node* parent() const { return parent_; }
    // Top ancestor (this if it has no parent).
    Node* root();
    // Its top ancestor is the running scene.
    bool isRunning() const;

    int z() const { return z_; }
    // Also moves it in front of its parent's other children of that z.
    void setZ(int z);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    Vec2 position() const { return position_; }
    virtual void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    Vec2 anchor() const { return anchor_; }
    virtual void setAnchor(Vec2 a) { anchor_ = a; }
    bool ignoresAnchor() const { return ignoreAnchor_; }
    void setIgnoreAnchor(bool on) { ignoreAnchor_ = on; }
    Size contentSize() const { return size_; }
    virtual void setContentSize(Size s) { size_ = s; }
    void setContentSize(float w, float h) { setContentSize(Size{w, h}); }

    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // The uniform scale; scaleX when the two differ.
    float scale() const { return scaleX_; }
    virtual void setScaleX(float s) { scaleX_ = s; }
    virtual void setScaleY(float s) { scaleY_ = s; }
    void setScale(float s) {
        setScaleX(s);
        setScaleY(s);
    }
    void setScale(float sx, float sy) {
        setScaleX(sx);
        setScaleY(sy);
    }
    // Degrees, clockwise.
    float rotation() const { return rotation_; }
    virtual void setRotation(float degrees) { rotation_ = degrees; }
    bool isVisible() const { return visible_; }
    virtual void setVisible(bool v) { visible_ = v; }

    void* userPointer() const { return userPointer_; }
    void setUserPointer(void* p) { userPointer_ = p; }
    Object* userObject() const { return userObject_; }
    void setUserObject(Object* o);

    // Local point to the parent's space, to world space (through every ancestor) and back.
    Vec2 toParent(Vec2 p) const;
    Vec2 fromParent(Vec2 p) const;
    Vec2 toWorld(Vec2 p) const;
    Vec2 toLocal(Vec2 world) const;
    // The content rectangle in the parent's space, axis-aligned.
    Rect boundingBox() const;
    // The content rectangle in world space (the screen's design points), axis-aligned.
    Rect worldBoundingBox() const;

    // Scheduling under this node as target (retained while a call-back runs).
    void schedule(Scheduler::Fn fn, float interval, const std::string& key);
    void schedule(Scheduler::Fn fn, float interval, unsigned repeat, float delay, const std::string& key);
    void scheduleOnce(Scheduler::Fn fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAll();
    bool isScheduled(const std::string& key) const;
    // update(dt) every frame under the key "update".
    void enableUpdate();
    void disableUpdate();
    virtual void update(float dt) {}

    // Stops what is bound to this node and its subtree: scheduled entries, actions, listeners.
    virtual void cleanup();

protected:
    // Where child calls go; a container widget returns its inner node.
    virtual Node* childHost() const { return const_cast<Node*>(this); }
    // The node joins (onEnter) or leaves (onExit) the running scene's tree; children follow.
    virtual void onEnter() {}
    virtual void onExit() {}
    // Called on the node that gained or lost a child in the real tree.
    virtual void onChildAdded(Node* child) {}
    virtual void onChildRemoved(Node* child) {}

    // The real-tree operations behind the child calls.
    bool attach(Node* child, int z);
    void detach(Node* child, bool cleanup);

private:
    friend class Director;
    friend class EventDispatcher;
    friend class ui::LayoutLoader;
    void enterTree();
    void exitTree();
    void sortChildren();

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    std::uint64_t arrival_ = 0;
    int z_ = 0;
    int tag_ = -1;
    std::string name_;
    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1;
    float scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    bool entered_ = false;
    // Set by the touch dispatcher while it keeps this node: entering and leaving the tree are told.
    bool touchBound_ = false;
    // The top of a tree a layout was loaded into: the mark goes with the node, and no list of
    // roots has to be kept and cleaned as each node dies.
    bool layoutRoot_ = false;
    void* userPointer_ = nullptr;
    Object* userObject_ = nullptr;
};

enum class Key { Back, Menu };

class Scene : public Node {
public:
    static Scene* create() { return engine::create<Scene>(); }
    bool init() override;
    const char* typeName() const override { return "Scene"; }
};

class Layer : public Node {
public:
    static Layer* create() { return engine::create<Layer>(); }
    bool init() override;
    const char* typeName() const override { return "Layer"; }

    void setKeysEnabled(bool on) { keysEnabled_ = on; }
    bool keysEnabled() const { return keysEnabled_; }
    virtual void onKeyDown(Key key) {}
    virtual void onKeyUp(Key key) {}

private:
    bool keysEnabled_ = false;
};

class ColourLayer : public Layer {
public:
    static ColourLayer* create(Colour c) { return engine::create<ColourLayer>(c); }
    static ColourLayer* create(Colour c, float w, float h);
    explicit ColourLayer(Colour c = {}) : colour_(c) {}
    const char* typeName() const override { return "ColourLayer"; }
    Colour colour() const { return colour_; }
    void setColour(Colour c) { colour_ = c; }

private:
    Colour colour_;
};

// Depth-first pre-order over the real tree, root first; the first node of that name or null.
Node* findByName(Node* root, std::string_view name);
template <class T>
T* findByName(Node* root, std::string_view name) {
    return dynamic_cast<T*>(findByName(root, name));
}

}  // namespace engine
