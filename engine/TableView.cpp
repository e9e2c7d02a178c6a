/*
 * Scrolls a line of cells by moving one container node inside a fixed view, keeping as children
 * only the cells that overlap it. A reload asks the source for the count and sizes, turns them
 * into running offsets, chooses the position and then refreshes; touches and setContentOffset
 * reach the same refresh through applyOffset. Cells enter the shown list only in that refresh. The
 * table holds one reference per cell, which moves along when a cell goes from the shown list to
 * the queue. initWith has to supply the container before a reload can do anything.
 */
#include "engine/TableView.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace engine {
namespace {
// A touch may end this far from its start and still be a tap: a move of (6, 8) is exactly 10 and
// counts, (8, 8) is about 11.3 and does not.
constexpr float kTapSlop = 10;
}

TableView* TableView::create(TableViewDataSource* source, Size viewSize, Node* container) {
    auto* t = engine::create<TableView>();
    if (!t->initWith(viewSize, container)) return nullptr;
    t->source_ = source;
    t->reload();
    return t;
}

TableView::TableView() { EventDispatcher::instance().bindTarget(this, this); }

TableView::~TableView() {
    EventDispatcher::instance().unbindTarget(this);
    for (TableCell* c : shown_) c->release();
    for (TableCell* c : queue_) c->release();
}

bool TableView::initWith(Size viewSize, Node* container) {
    if (container_) {
        engineError("table view: initialised twice");
        return false;
    }
    setContentSize(viewSize);
    container_ = container ? container : Node::create();
    // A node has one parent, so a container already placed elsewhere is taken out before it is
    // added here.
    if (container_->parent()) container_->removeFromParent(false);
    addChild(container_);
    return true;
}

void TableView::setDirection(Direction d) {
    direction_ = d;
    // The old offset belongs to the old axis, so the next reload goes to the start position
    // instead of keeping it.
    laidOut_ = false;
    if (source_) reload();
}

void TableView::setFillOrder(FillOrder o) {
    fill_ = o;
    laidOut_ = false;
    if (source_) reload();
}

Vec2 TableView::contentOffset() const { return container_ ? container_->position() : Vec2{}; }

Size TableView::contentSizeOfCells() const { return container_ ? container_->contentSize() : Size{}; }

// Top-down cells start with the container's top edge at the view's top. With a view of 300 and
// cells totalling 500 this is -200; with cells totalling 200 it is 100. The other layouts start at
// 0.
float TableView::startOffset() const {
    if (direction_ == Direction::Horizontal || fill_ == FillOrder::BottomUp) return 0;
    return contentSize().height - (offsets_.empty() ? 0 : offsets_.back());
}

// Content of 500 in a view of 300 can move between -200 and 0. Content shorter than the view gets
// startOffset as both minimum and maximum, which pins it in place.
float TableView::minOffset() const {
    float view = direction_ == Direction::Vertical ? contentSize().height : contentSize().width;
    float total = offsets_.empty() ? 0 : offsets_.back();
    return total >= view ? view - total : startOffset();
}

float TableView::maxOffset() const {
    float view = direction_ == Direction::Vertical ? contentSize().height : contentSize().width;
    float total = offsets_.empty() ? 0 : offsets_.back();
    return total >= view ? 0 : startOffset();
}

void TableView::relayoutOffsets() {
    int n = source_ ? std::max(0, source_->numberOfCellsInTableView(this)) : 0;
    sizes_.assign(std::size_t(n), Size{});
    offsets_.assign(std::size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        sizes_[std::size_t(i)] = source_->tableCellSizeForIndex(this, i);
        float along = direction_ == Direction::Vertical ? sizes_[std::size_t(i)].height : sizes_[std::size_t(i)].width;
        // Sizes 50 and 70 give offsets 0, 50, 120. A negative length counts as 0, so the sums
        // never decrease and the last one is the total.
        offsets_[std::size_t(i) + 1] = offsets_[std::size_t(i)] + std::max(0.0f, along);
    }
    Size view = contentSize();
    float total = offsets_.back();
    container_->setContentSize(direction_ == Direction::Vertical ? Size{view.width, total} : Size{total, view.height});
}

Vec2 TableView::cellPosition(int index) const {
    auto i = std::size_t(index);
    if (direction_ == Direction::Horizontal) return {offsets_[i], 0};
    // Top-down order counts from the container's top: with offsets 0, 50, 120, cell 0 sits at 120
    // - 50 = 70 and cell 1 at 0.
    if (fill_ == FillOrder::TopDown) return {0, offsets_.back() - offsets_[i + 1]};
    return {0, offsets_[i]};
}

// Takes a point in the container's own coordinates. Both edges of a slot count, so a point on a
// shared edge goes to the lower index; a point outside every slot gives -1.
int TableView::cellIndexAt(Vec2 p) const {
    float along = direction_ == Direction::Vertical ? p.y : p.x;
    for (int i = 0; i + 1 < int(offsets_.size()); ++i) {
        Vec2 at = cellPosition(i);
        float lo = direction_ == Direction::Vertical ? at.y : at.x;
        float hi = lo + (offsets_[std::size_t(i) + 1] - offsets_[std::size_t(i)]);
        if (along >= lo && along <= hi) return i;
    }
    return -1;
}

void TableView::refreshCells() {
    int n = int(sizes_.size());
    float view = direction_ == Direction::Vertical ? contentSize().height : contentSize().width;
    Vec2 off = contentOffset();
    // The view's window in container coordinates: an offset of -200 and a view of 300 cover 200 to
    // 500.
    float lo = -(direction_ == Direction::Vertical ? off.y : off.x), hi = lo + view;
    auto visible = [&](int i) {
        if (i < 0 || i >= n) return false;
        Vec2 at = cellPosition(i);
        float a = direction_ == Direction::Vertical ? at.y : at.x;
        float b = a + (offsets_[std::size_t(i) + 1] - offsets_[std::size_t(i)]);
        // Strict comparisons leave out a cell that merely touches the window's edge.
        return a < hi && b > lo;
    };
    // Leaving cells go to the queue first, so entering ones can reuse them.
    for (auto it = shown_.begin(); it != shown_.end();) {
        TableCell* c = *it;
        // A cell that something else took out of the container is queued too, even if its slot is
        // still visible.
        if (c->parent() == container_ && visible(c->index())) {
            ++it;
            continue;
        }
        it = shown_.erase(it);
        if (c->parent()) c->removeFromParent(true);
        c->setIndex(-1);
        queue_.push_back(c);
    }
    for (int i = 0; i < n; ++i) {
        if (!visible(i) || cellAt(i)) continue;
        TableCell* c = source_ ? source_->tableCellAtIndex(this, i) : nullptr;
        if (!c) continue;
        // A cell still in the queue brings the table's reference with it. One that came from
        // reusableCell, or is new, has none and must be retained.
        auto q = std::find(queue_.begin(), queue_.end(), c);
        if (q != queue_.end()) queue_.erase(q);
        else c->retain();
        c->setIndex(i);
        // A placed cell fills its slot from its origin, whatever anchor its maker gave it: a cell
        // anchored at its top would be drawn over the next row while touches still pick its own.
        c->setAnchor({0, 0});
        c->setPosition(cellPosition(i));
        if (c->parent() != container_) {
            if (c->parent()) c->removeFromParent(false);
            container_->addChild(c);
        }
        // The index is already set, so the binary search can keep the list in index order.
        auto at = std::lower_bound(shown_.begin(), shown_.end(), i,
                                   [](const TableCell* x, int idx) { return x->index() < idx; });
        shown_.insert(at, c);
    }
}

void TableView::reload() {
    if (!container_) return;
    // The source and delegate are called below and may drop the last outside reference to the
    // table.
    Retained<TableView> hold(this);
    for (TableCell* c : shown_) {
        if (c->parent()) c->removeFromParent(true);
        c->setIndex(-1);
        queue_.push_back(c);
    }
    shown_.clear();
    relayoutOffsets();
    Vec2 off = contentOffset();
    float along = direction_ == Direction::Vertical ? off.y : off.x;
    if (!laidOut_) along = startOffset();
    // The cells may have become fewer or smaller, so a kept offset can now lie outside the range.
    along = std::clamp(along, minOffset(), maxOffset());
    laidOut_ = true;
    Vec2 next = direction_ == Direction::Vertical ? Vec2{0, along} : Vec2{along, 0};
    bool changed = !(next == off);
    container_->setPosition(next);
    refreshCells();
    if (changed && delegate_) delegate_->scrollViewDidScroll(this);
}

TableCell* TableView::reusableCell() {
    if (queue_.empty()) return nullptr;
    TableCell* c = queue_.front();
    queue_.erase(queue_.begin());
    // The caller gets it as a fresh cell would be: held by the pool until added.
    c->autorelease();
    return c;
}

TableCell* TableView::cellAt(int index) const {
    for (TableCell* c : shown_)
        if (c->index() == index) return c;
    return nullptr;
}

std::vector<TableCell*> TableView::shownCells() const { return shown_; }

void TableView::applyOffset(Vec2 offset, bool clamp) {
    Vec2 off = contentOffset();
    float along = direction_ == Direction::Vertical ? offset.y : offset.x;
    if (clamp) along = std::clamp(along, minOffset(), maxOffset());
    Vec2 next = direction_ == Direction::Vertical ? Vec2{0, along} : Vec2{along, 0};
    // Nothing moved, so the cells stay as they are and the delegate hears nothing.
    if (next == off) return;
    Retained<TableView> hold(this);
    container_->setPosition(next);
    refreshCells();
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

// Not clamped: the offset may lie outside the range until a reload or the end of a touch pulls it
// back.
void TableView::setContentOffset(Vec2 offset) { applyOffset(offset, false); }

bool TableView::onTouchBegan(const Touch& touch) {
    if (!container_ || !EventDispatcher::instance().hitsVisibly(this, touch.location)) return false;
    touching_ = true;
    int i = cellIndexAt(container_->toLocal(touch.location));
    // The index is kept rather than the cell, because scrolling may queue that cell and reuse it
    // for another index before the touch ends.
    touchedIndex_ = cellAt(i) ? i : -1;
    return true;
}

void TableView::onTouchMoved(const Touch& touch) {
    Vec2 d = touch.location - touch.previous;
    // With bounce on, a drag may pass the ends; the end or cancelling of the touch clamps it back.
    applyOffset(contentOffset() + d, !bounce_);
}

void TableView::onTouchEnded(const Touch& touch) {
    Retained<TableView> hold(this);
    touching_ = false;
    Vec2 d = touch.location - touch.start;
    if (std::hypot(d.x, d.y) <= kTapSlop && touchedIndex_ >= 0) {
        if (TableCell* c = cellAt(touchedIndex_); c && delegate_) delegate_->tableCellTouched(this, c);
    }
    touchedIndex_ = -1;
    // Clamping comes after the tap call, so the delegate sees the cell where the finger left it.
    applyOffset(contentOffset(), true);
}

void TableView::onTouchCancelled(const Touch&) {
    touching_ = false;
    touchedIndex_ = -1;
    applyOffset(contentOffset(), true);
}

}  // namespace engine
