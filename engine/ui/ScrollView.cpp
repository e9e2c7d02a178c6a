/*
 * Scrolls one inner panel under a fixed window: drags and timed motions both work by setting that
 * panel's position. A touch that begins stops the running motion, moves shift the panel, and the
 * release may start an eased return or an inertia glide, which a scheduled step advances until it
 * is done. The list and the page view build on this with their own ordered, retained vectors of
 * widgets kept beside the node tree. They prune widgets that have left the inner panel before
 * using a vector, and lay the rest out again after a change.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Log.h"

namespace engine::ui {
namespace {

const char* const kMotionKey = "scroll_motion";
constexpr float kInertiaSeconds = 0.5f;
constexpr float kReturnSeconds = 0.3f;

double now() { return Director::instance().gameTime(); }

// A node's position places its anchor point, so the offset is the anchor's share of the scaled
// size. With width 100, scale 2, anchor 0.5 and corner x 10, the node goes to x 110.
Vec2 bottomLeftAt(const Node* n, Vec2 corner) {
    if (n->ignoresAnchor()) return corner;
    Size s = n->contentSize();
    return {corner.x + n->anchor().x * s.width * n->scaleX(), corner.y + n->anchor().y * s.height * n->scaleY()};
}

}  // namespace

ScrollView* ScrollView::create() { return engine::create<ScrollView>(); }

ScrollView::ScrollView() {
    setTouchEnabled(true);
    inner_ = new Panel;
    attach(inner_, 0);
    // Drops the reference that new gave, leaving the panel owned by its parent; inner_ itself is a
    // plain pointer.
    inner_->release();
    // Inside this constructor the call runs ScrollView's version even when a PageView is being
    // built, so layoutPages() does not run before pages_ exists.
    setContentSize(Size{});
}

Node* ScrollView::childHost() const { return inner_ ? static_cast<Node*>(inner_) : const_cast<ScrollView*>(this); }

Size ScrollView::innerSize() const { return inner_->contentSize(); }

void ScrollView::setInnerSize(Size size) {
    Size view = contentSize();
    Size s{std::max(size.width, view.width), std::max(size.height, view.height)};
    Size old = inner_->contentSize();
    // The top edge is taken before the resize and restored after it. With y -200 and height 500
    // the top is 300, so a new height of 800 moves y to -500.
    float top = inner_->position().y + old.height;
    inner_->setContentSize(s);
    inner_->setPosition(inner_->position().x, top - s.height);
}

void ScrollView::setContentSize(Size s) {
    Widget::setContentSize(s);
    if (!inner_) return;
    Size in = inner_->contentSize();
    inner_->setContentSize({std::max(in.width, s.width), std::max(in.height, s.height)});
    // A resized view shows the container's top.
    inner_->setPosition(inner_->position().x, s.height - inner_->contentSize().height);
    // This discards boundaries a subclass has tuned, which is why onSizeChanged() comes last, when
    // both sizes and the defaults are in place.
    top_ = s.height;
    bottom_ = 0;
    left_ = 0;
    right_ = s.width;
    onSizeChanged();
}

bool ScrollView::outOfBounds(Vec2 p) const { return !(clampToBounds(p) == p); }

// Keeps the container covering the span between the boundaries. With a view 300 high and a
// container 800 high, y may run from -500 to 0. An axis the direction does not scroll is returned
// unchanged, so a point inside comes back exactly equal and outOfBounds() can compare with ==.
Vec2 ScrollView::clampToBounds(Vec2 p) const {
    Size in = inner_->contentSize();
    bool vertical = direction_ == Direction::Vertical || direction_ == Direction::Both;
    bool horizontal = direction_ == Direction::Horizontal || direction_ == Direction::Both;
    if (vertical) {
        if (p.y > bottom_) p.y = bottom_;
        else if (p.y < top_ - in.height) p.y = top_ - in.height;
    }
    if (horizontal) {
        if (p.x > left_) p.x = left_;
        else if (p.x < right_ - in.width) p.x = right_ - in.width;
    }
    return p;
}

void ScrollView::moveInner(Vec2 p) { inner_->setPosition(p); }

void ScrollView::startMotion(Motion m, Vec2 to, float seconds, bool eased) {
    motion_ = m;
    from_ = inner_->position();
    to_ = to;
    seconds_ = seconds;
    eased_ = eased;
    elapsed_ = 0;
    // The motions share one key, so stopAutoScroll() can end whichever is running without knowing
    // its kind.
    schedule([this](float dt) { stepMotion(dt); }, 0.0f, kMotionKey);
}

void ScrollView::stopAutoScroll() {
    motion_ = Motion::None;
    unschedule(kMotionKey);
}

// The destination is used as given, without clampToBounds(), so the caller chooses a position
// within the boundaries.
void ScrollView::startAutoScroll(Vec2 destination, float seconds, bool attenuated) {
    startMotion(Motion::Auto, destination, seconds, attenuated);
}

void ScrollView::stepMotion(float dt) {
    if (motion_ == Motion::None) {
        unschedule(kMotionKey);
        return;
    }
    elapsed_ += dt;
    bool done = false;
    Vec2 p;
    if (motion_ == Motion::Inertia) {
        double t = std::min(elapsed_, double(kInertiaSeconds));
        // Speed falls linearly to zero over kInertiaSeconds, and this is its integral. A full 0.5
        // s gives 0.5 - 0.25 = 0.25, so 1000 units per second travels 250 units. Capping t keeps
        // the parabola from turning back.
        double travelled = t - t * t / (2.0 * kInertiaSeconds);
        p = {float(from_.x + velocity_.x * travelled), float(from_.y + velocity_.y * travelled)};
        Vec2 c = clampToBounds(p);
        // Touching a boundary on either axis ends the glide there, even with bounce on.
        if (!(c == p)) {
            p = c;
            done = true;
        }
        done = done || elapsed_ >= kInertiaSeconds;
    } else {
        // A zero or negative duration finishes on the first step and avoids the division. With
        // easing, half the time covers 0.875 of the way.
        double t = seconds_ <= 0 ? 1.0 : std::min(elapsed_ / seconds_, 1.0);
        double f = eased_ ? 1 - (1 - t) * (1 - t) * (1 - t) : t;
        p = {float(from_.x + (to_.x - from_.x) * f), float(from_.y + (to_.y - from_.y) * f)};
        if (t >= 1) {
            p = to_;
            done = true;
        }
    }
    moveInner(p);
    if (done) stopAutoScroll();
}

void ScrollView::jumpToBottom() {
    stopAutoScroll();
    moveInner({inner_->position().x, 0});
}

void ScrollView::jumpToTop() {
    stopAutoScroll();
    moveInner({inner_->position().x, contentSize().height - inner_->contentSize().height});
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    startAutoScroll({inner_->position().x, 0}, seconds, attenuated);
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    startAutoScroll({inner_->position().x, contentSize().height - inner_->contentSize().height}, seconds, attenuated);
}

// A refused touch leaves the running motion alone. Clearing the last move keeps a tap without a
// drag from gliding at the previous drag's speed.
bool ScrollView::onTouchBegan(const Touch& touch) {
    if (!Widget::onTouchBegan(touch)) return false;
    stopAutoScroll();
    lastMoveTime_ = now();
    lastMove_ = {};
    lastMoveSpan_ = 0;
    return true;
}

void ScrollView::onTouchMoved(const Touch& touch) {
    Widget::onTouchMoved(touch);
    Vec2 d = touch.location - touch.previous;
    if (direction_ == Direction::Vertical) d.x = 0;
    else if (direction_ == Direction::Horizontal) d.y = 0;
    else if (direction_ == Direction::None) d = {};
    Vec2 p = inner_->position() + d;
    // With bounce on, the drag may pass a boundary, and onDragEnded() brings the container back.
    if (!bounce_) p = clampToBounds(p);
    moveInner(p);
    double t = now();
    lastMoveSpan_ = t - lastMoveTime_;
    lastMoveTime_ = t;
    lastMove_ = d;
}

void ScrollView::onTouchEnded(const Touch& touch) {
    // A handler run by the Widget call may drop the last outside reference to this view, which
    // onDragEnded() still needs.
    Retained<ScrollView> hold(this);
    Widget::onTouchEnded(touch);
    onDragEnded(touch);
}

void ScrollView::onTouchCancelled(const Touch& touch) {
    Retained<ScrollView> hold(this);
    Widget::onTouchCancelled(touch);
    onDragEnded(touch);
}

void ScrollView::onDragEnded(const Touch&) {
    Vec2 p = inner_->position();
    if (outOfBounds(p)) {
        startMotion(Motion::Return, clampToBounds(p), kReturnSeconds, true);
        return;
    }
    // A zero span, from a move in the same game time as the event before it, would divide by zero.
    // Otherwise the last move sets the speed: 12 units in 0.02 s gives 600 units per second.
    if (inertia_ && lastMoveSpan_ > 0 && !(lastMove_ == Vec2{})) {
        velocity_ = {float(lastMove_.x / lastMoveSpan_), float(lastMove_.y / lastMoveSpan_)};
        startMotion(Motion::Inertia, p, kInertiaSeconds, false);
    }
}

void ScrollView::copyFrom(const Widget& source) {
    auto& s = static_cast<const ScrollView&>(source);
    direction_ = s.direction_;
    bounce_ = s.bounce_;
    inertia_ = s.inertia_;
    scrollBar_ = s.scrollBar_;
    Widget::copyFrom(source);
    setInnerSize(s.innerSize());
    // Goes last because setInnerSize() shifts y to hold the top edge.
    inner_->setPosition(s.inner_->position());
}

ListView* ListView::create() { return engine::create<ListView>(); }

// A widget taken out of the tree directly stays in items_ until the next call here, which also
// drops the list's reference. The vector is mutable so that const readers can do this.
void ListView::prune() const {
    std::erase_if(items_, [this](const Retained<Widget>& w) { return w->parent() != inner(); });
}

void ListView::appendItem(Widget* item) { insertItem(item, itemCount()); }

void ListView::insertItem(Widget* item, int index) {
    if (!item || item->parent()) {
        engineError("list view: insertItem of %s", item ? "a widget that has a parent" : "null");
        return;
    }
    prune();
    // An index out of range goes to the nearest end: -5 inserts first, and 99 in a list of three
    // appends.
    index = std::clamp(index, 0, int(items_.size()));
    // No prune() may run between this line and addChild(): the item has no parent yet and would be
    // dropped.
    items_.insert(items_.begin() + index, Retained<Widget>(item));
    addChild(item);
    relayout();
}

void ListView::removeItem(int index) {
    prune();
    if (index < 0 || index >= int(items_.size())) return;
    // Keeps the item alive after the erase, until it has left the tree.
    Retained<Widget> item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    item->removeFromParent(true);
    relayout();
}

void ListView::removeAllItems() {
    // Emptying the member first means code run by a removal sees an empty list and cannot disturb
    // this loop.
    auto old = std::move(items_);
    items_.clear();
    for (auto& w : old)
        if (w->parent() == inner()) w->removeFromParent(true);
    relayout();
}

Widget* ListView::item(int index) const {
    prune();
    if (index < 0 || index >= int(items_.size())) return nullptr;
    return items_[std::size_t(index)].get();
}

int ListView::itemCount() const {
    prune();
    return int(items_.size());
}

std::vector<Widget*> ListView::items() const {
    prune();
    std::vector<Widget*> out;
    for (auto& w : items_) out.push_back(w.get());
    return out;
}

void ListView::setItemGap(float gap) {
    gap_ = gap;
    relayout();
}

// Resizing the view or an item does not lead here by itself, so the caller must then call this. A
// direction other than Horizontal is laid out from the top down.
void ListView::relayout() {
    prune();
    bool horizontal = direction() == Direction::Horizontal;
    float total = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Size s = items_[i]->contentSize();
        total += horizontal ? s.width * items_[i]->scaleX() : s.height * items_[i]->scaleY();
        if (i > 0) total += gap_;
    }
    Size view = contentSize();
    setInnerSize(horizontal ? Size{total, view.height} : Size{view.width, total});
    // Starts from the real inner height, which may exceed the total. Three items 40 high with gap
    // 10 total 140, but in a view 300 high they sit at y 260, 210 and 160.
    float cursor = horizontal ? 0 : innerSize().height;
    for (auto& w : items_) {
        Size s = w->contentSize();
        if (horizontal) {
            w->setPosition(bottomLeftAt(w.get(), {cursor, 0}));
            cursor += s.width * w->scaleX() + gap_;
        } else {
            cursor -= s.height * w->scaleY();
            w->setPosition(bottomLeftAt(w.get(), {0, cursor}));
            cursor -= gap_;
        }
    }
}

bool ListView::onTouchBegan(const Touch& touch) {
    if (!ScrollView::onTouchBegan(touch)) return false;
    prune();
    // Bounding boxes are in the container's space, so the point is converted once and stays right
    // however far the list is scrolled.
    Vec2 p = inner()->toLocal(touch.location);
    selected_ = -1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->boundingBox().contains(p)) {
            selected_ = int(i);
            break;
        }
    }
    // Sent even when no item was hit; handlers should expect selectedIndex() to be -1.
    sendEvent(SelectionStart);
    return true;
}

void ListView::onTouchEnded(const Touch& touch) {
    Retained<ListView> hold(this);
    ScrollView::onTouchEnded(touch);
    sendEvent(SelectionEnd);
}

void ListView::copyFrom(const Widget& source) {
    gap_ = static_cast<const ListView&>(source).gap_;
    ScrollView::copyFrom(source);
}

void ListView::cloneChildrenInto(Widget* copy) const {
    auto* list = static_cast<ListView*>(copy);
    for (Widget* w : items()) list->appendItem(w->clone());
    // Each append lays the copy out again and may shift its container, so the scroll position is
    // restored after the loop.
    list->inner()->setPosition(inner()->position());
}

PageView* PageView::create() { return engine::create<PageView>(); }

PageView::PageView() {
    setDirection(Direction::Horizontal);
    setInertia(false);
}

void PageView::prune() const {
    std::erase_if(pages_, [this](const Retained<Widget>& w) { return w->parent() != inner(); });
}

void PageView::addPage(Widget* page) { insertPage(page, int(pages().size())); }

void PageView::insertPage(Widget* page, int index) {
    if (!page || page->parent()) {
        engineError("page view: insertPage of %s", page ? "a widget that has a parent" : "null");
        return;
    }
    prune();
    index = std::clamp(index, 0, int(pages_.size()));
    pages_.insert(pages_.begin() + index, Retained<Widget>(page));
    addChild(page);
    layoutPages();
}

void PageView::removeAllPages() {
    auto old = std::move(pages_);
    pages_.clear();
    for (auto& w : old)
        if (w->parent() == inner()) w->removeFromParent(true);
    current_ = 0;
    layoutPages();
}

std::vector<Widget*> PageView::pages() const {
    prune();
    std::vector<Widget*> out;
    for (auto& w : pages_) out.push_back(w.get());
    return out;
}

void PageView::layoutPages() {
    prune();
    Size view = contentSize();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Widget* p = pages_[i].get();
        p->setContentSize(view);
        p->setPosition(bottomLeftAt(p, {float(i) * view.width, 0}));
    }
    setInnerSize({float(pages_.size()) * view.width, view.height});
    // Fewer pages may leave the index past the end; it falls back to the last page, or to 0 when
    // there are none.
    if (current_ >= int(pages_.size())) current_ = pages_.empty() ? 0 : int(pages_.size()) - 1;
    // The container moves left by whole pages: at width 320, page 2 sits at x 640 and shows when
    // the container is at -640.
    moveInner({-float(current_) * view.width, 0});
}

void PageView::setContentSize(Size s) {
    ScrollView::setContentSize(s);
    layoutPages();
}

void PageView::setCurrentPage(int index) {
    prune();
    if (pages_.empty()) return;
    current_ = std::clamp(index, 0, int(pages_.size()) - 1);
    moveInner({-float(current_) * contentSize().width, 0});
}

void PageView::turnToPage(int index) {
    setCurrentPage(index);
    // Sent even if the index was clamped or is the page already showing.
    if (!pages_.empty()) sendEvent(Turning);
}

void PageView::onDragEnded(const Touch& touch) {
    prune();
    float w = contentSize().width;
    float dx = touch.location.x - touch.start.x;
    int target = current_;
    // Measures the whole drag from its start, and turns one page at most. At width 400 a drag of
    // -120 goes forward, while exactly -100 snaps back.
    if (dx < -w / 4 && target + 1 < int(pages_.size())) ++target;
    else if (dx > w / 4 && target > 0) --target;
    bool turned = target != current_;
    current_ = target;
    moveInner({-float(current_) * w, 0});
    if (turned) sendEvent(Turning);
}

void PageView::copyFrom(const Widget& source) {
    ScrollView::copyFrom(source);
    current_ = static_cast<const PageView&>(source).current_;
}

void PageView::cloneChildrenInto(Widget* copy) const {
    auto* pv = static_cast<PageView*>(copy);
    for (Widget* w : pages()) pv->addPage(w->clone());
    // addPage() clamps the copied index while pages are still few: an index of 2 drops to 0 at the
    // first page, so it is set again here.
    pv->setCurrentPage(current_);
}

}  // namespace engine::ui
