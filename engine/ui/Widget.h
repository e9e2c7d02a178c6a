#pragma once

#include <functional>
#include <string>

#include "engine/Dump.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"

namespace engine::ui {

// A node that takes touches by its own rules: claimed on began when touch-enabled, running,
// visible with every ancestor and hit inside its content rect and every clipping ancestor. A claim
// swallows; ending inside sends Ended and then the click.
class Widget : public Node, public TouchTarget, public Dumpable {
public:
    using ClickHandler = std::function<void(Widget*)>;
    using TouchHandler = std::function<void(Widget*, TouchPhase)>;
    // The kind's events (check box, text field, list view, page view).
    using EventHandler = std::function<void(Widget*, int event)>;

    static Widget* create();
    Widget();
    ~Widget() override;
    const char* typeName() const override { return "Widget"; }

    void setTouchEnabled(bool on) { touchEnabled_ = on; }
    bool isTouchEnabled() const { return touchEnabled_; }
    // Look only.
    void setBright(bool on) { bright_ = on; }
    bool isBright() const { return bright_; }
    void setClickHandler(ClickHandler h) { click_ = std::move(h); }
    void setTouchHandler(TouchHandler h) { touch_ = std::move(h); }
    void setEventHandler(EventHandler h) { event_ = std::move(h); }
    // Held by a touch right now.
    bool isPressed() const { return pressed_; }

    // The world point inside the content rect (edges included).
    bool hitTest(Vec2 world) const;
    // Deep copy of the widget and its widget children, autoreleased; no handlers, user data,
    // actions or entries, white text.
    Widget* clone() const;

    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    bool clipsTouches() const override { return clipping_; }
    bool acceptsTouches() const override { return touchEnabled_; }

    void dumpFields(DumpFields&) const override {}

protected:
    // A fresh widget of the same kind; a kind of the game's own that has no override clones as a
    // plain widget.
    virtual Widget* createBlank() const;
    virtual void copyFrom(const Widget& source);
    virtual void cloneChildrenInto(Widget* copy) const;
    // A click, before the click handler.
    virtual void onClicked() {}
    void sendEvent(int event);
    void sendTouch(TouchPhase phase);

    bool clipping_ = false;

private:
    bool touchEnabled_ = false;
    bool bright_ = true;
    bool pressed_ = false;
    ClickHandler click_;
    TouchHandler touch_;
    EventHandler event_;
};

}  // namespace engine::ui
