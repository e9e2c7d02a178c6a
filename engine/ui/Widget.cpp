/*
 * Turns touch calls into handler calls and makes deep copies of widgets. Each widget binds itself
 * to the event dispatcher on construction and unbinds on destruction. A touch sets pressed_ in
 * onTouchBegan and clears it in onTouchEnded or onTouchCancelled. clone() chains virtual steps
 * that a kind can override.
 */
#include "engine/ui/Widget.h"

namespace engine::ui {

Widget::Widget() { EventDispatcher::instance().bindTarget(this, this); }

Widget::~Widget() { EventDispatcher::instance().unbindTarget(this); }

Widget* Widget::create() { return engine::create<Widget>(); }

Widget* Widget::createBlank() const { return create(); }

bool Widget::hitTest(Vec2 world) const {
    Vec2 p = toLocal(world);
    Size s = contentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}

Widget* Widget::clone() const {
    Widget* copy = createBlank();
    // Runs on the blank, so the override is that of the kind createBlank() made; the source must
    // be of that kind or derived from it.
    copy->copyFrom(*this);
    cloneChildrenInto(copy);
    return copy;
}

void Widget::copyFrom(const Widget& s) {
    setName(s.name());
    setTag(s.tag());
    setAnchor(s.anchor());
    setIgnoreAnchor(s.ignoresAnchor());
    setContentSize(s.contentSize());
    setPosition(s.position());
    setScaleX(s.scaleX());
    setScaleY(s.scaleY());
    setRotation(s.rotation());
    setVisible(s.isVisible());
    touchEnabled_ = s.touchEnabled_;
    bright_ = s.bright_;
    clipping_ = s.clipping_;
}

void Widget::cloneChildrenInto(Widget* copy) const {
    // Children that are not widgets are left out of the copy.
    for (Node* c : children())
        if (auto* w = dynamic_cast<Widget*>(c)) copy->addChild(w->clone(), w->z());
}

void Widget::sendEvent(int event) {
    if (!event_) return;
    Retained<Widget> hold(this);
    // Called through a copy, since the handler may replace event_ while it runs.
    auto fn = event_;
    fn(this, event);
}

void Widget::sendTouch(TouchPhase phase) {
    if (!touch_) return;
    Retained<Widget> hold(this);
    auto fn = touch_;
    fn(this, phase);
}

bool Widget::onTouchBegan(const Touch&) {
    if (!touchEnabled_) return false;
    pressed_ = true;
    sendTouch(TouchPhase::Began);
    return true;
}

void Widget::onTouchMoved(const Touch&) { sendTouch(TouchPhase::Moved); }

void Widget::onTouchEnded(const Touch& touch) {
    // The click steps still use members after sendTouch() returns, so its own hold is too short.
    Retained<Widget> hold(this);
    pressed_ = false;
    if (!hitTest(touch.location)) {
        sendTouch(TouchPhase::Cancelled);
        return;
    }
    sendTouch(TouchPhase::Ended);
    onClicked();
    if (click_) {
        auto fn = click_;
        fn(this);
    }
}

void Widget::onTouchCancelled(const Touch&) {
    pressed_ = false;
    sendTouch(TouchPhase::Cancelled);
}

}  // namespace engine::ui
