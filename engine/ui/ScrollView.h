#pragma once

#include <vector>

#include "engine/ui/Widgets.h"

namespace engine::ui {

// A view onto a larger inner container that follows the finger, with bounce, inertia and timed
// auto-scroll run in frame step 2. Child calls act on the inner container.
class ScrollView : public Widget {
public:
    enum class Direction { None = 0, Vertical = 1, Horizontal = 2, Both = 3 };

    static ScrollView* create();
    ScrollView();
    const char* typeName() const override { return "ScrollView"; }

    void setDirection(Direction d) { direction_ = d; }
    Direction direction() const { return direction_; }
    // At least the view's size; the container's top edge stays put.
    void setInnerSize(Size size);
    Size innerSize() const;
    Panel* inner() const { return inner_; }
    void setContentSize(Size s) override;
    using Node::setContentSize;

    void setBounce(bool on) { bounce_ = on; }
    bool isBounce() const { return bounce_; }
    void setInertia(bool on) { inertia_ = on; }
    bool isInertia() const { return inertia_; }
    void setScrollBar(bool on) { scrollBar_ = on; }
    bool isScrollBar() const { return scrollBar_; }
    void setClipping(bool on) { clipping_ = on; }
    bool isClipping() const { return clipping_; }

    // Linear, or ease-out 1 - (1 - t)^3 when attenuated; ends exactly at the destination.
    void startAutoScroll(Vec2 destination, float seconds, bool attenuated);
    void stopAutoScroll();
    // During inertia, the return from past a boundary and auto-scroll.
    bool isAutoScrolling() const { return motion_ != Motion::None; }
    void jumpToBottom();
    void jumpToTop();
    void scrollToBottom(float seconds, bool attenuated);
    void scrollToTop(float seconds, bool attenuated);

    // Where the container may rest, from the view's bottom-left.
    float boundaryTop() const { return top_; }
    float boundaryBottom() const { return bottom_; }
    float boundaryLeft() const { return left_; }
    float boundaryRight() const { return right_; }

    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;

protected:
    Node* childHost() const override;
    // After a size change reset the boundaries; a subclass re-tunes them here.
    virtual void onSizeChanged() {}
    virtual void onDragEnded(const Touch& touch);
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;

    // The container position nearest to p within the boundaries (bottom wins over top).
    Vec2 clampToBounds(Vec2 p) const;
    bool outOfBounds(Vec2 p) const;
    void moveInner(Vec2 p);

    float top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;

private:
    enum class Motion { None, Auto, Inertia, Return };
    void startMotion(Motion m, Vec2 to, float seconds, bool eased);
    void stepMotion(float dt);

    Panel* inner_ = nullptr;
    Direction direction_ = Direction::Vertical;
    bool bounce_ = false;
    bool inertia_ = true;
    bool scrollBar_ = true;

    Motion motion_ = Motion::None;
    Vec2 from_, to_, velocity_;
    double elapsed_ = 0;
    float seconds_ = 0;
    bool eased_ = false;

    double lastMoveTime_ = 0;
    Vec2 lastMove_;
    double lastMoveSpan_ = 0;
};

// Items laid out from the top (or left) with gaps; the inner size fits them.
class ListView : public ScrollView {
public:
    enum Event { SelectionStart = 0, SelectionEnd = 1 };
    static ListView* create();
    const char* typeName() const override { return "ListView"; }

    void appendItem(Widget* item);
    void insertItem(Widget* item, int index);
    void removeItem(int index);
    void removeAllItems();
    Widget* item(int index) const;
    int itemCount() const;
    std::vector<Widget*> items() const;
    void setItemGap(float gap);
    float itemGap() const { return gap_; }
    // The item under the point of the last touch began on the list; -1 if none or before any.
    int selectedIndex() const { return selected_; }
    void relayout();

    bool onTouchBegan(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;

protected:
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;
    void cloneChildrenInto(Widget* copy) const override;

private:
    void prune() const;
    mutable std::vector<Retained<Widget>> items_;
    float gap_ = 0;
    int selected_ = -1;
};

// Pages side by side at the view's size; a drag over a quarter width turns the page.
class PageView : public ScrollView {
public:
    enum Event { Turning = 0 };
    static PageView* create();
    PageView();
    const char* typeName() const override { return "PageView"; }

    void addPage(Widget* page);
    void insertPage(Widget* page, int index);
    void removeAllPages();
    std::vector<Widget*> pages() const;
    int currentPage() const { return current_; }
    // No event.
    void setCurrentPage(int index);
    // At once, sends Turning.
    void turnToPage(int index);
    void setContentSize(Size s) override;
    using Node::setContentSize;

protected:
    Widget* createBlank() const override { return create(); }
    void copyFrom(const Widget& source) override;
    void cloneChildrenInto(Widget* copy) const override;
    void onDragEnded(const Touch& touch) override;

private:
    void layoutPages();
    void prune() const;
    mutable std::vector<Retained<Widget>> pages_;
    int current_ = 0;
};

}  // namespace engine::ui
