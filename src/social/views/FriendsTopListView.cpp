/*
 * Shows a list of snapshots as towers in a horizontal table, drawing each from stacked copies of
 * one floor image. setData stores the list's address and reloads the table, which calls back for
 * the count, size and cells. A new cell gets a clone of the template from createItem, a reused one
 * keeps its clone, and both are filled by updateTableItem. Taps and scrolling leave through the
 * two call-backs.
 */
#include "social/views/FriendsTopListView.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/Textures.h"
#include "framework/BoxViewBase.h"
#include "framework/ViewHelper.h"
#include "mining/UserSnapshotInfo.h"
#include "player/ProfileInfo.h"
#include "residents/views/ResidentView.h"
#include "social/views/SocialViewFind.h"

using socialviews::seek;

FriendsTopListView* FriendsTopListView::create(engine::Size size, engine::ui::Widget* cellTemplate) {
    return engine::create<FriendsTopListView>(size, cellTemplate);
}

bool FriendsTopListView::init() {
    setContentSize(_viewSize);
    if (!_template) return false;
    // The template serves only as a source for clones, so it is hidden here and createItem makes
    // each clone visible again.
    _template->setVisible(false);
    // A cell is as wide as the template but as high as the whole view, leaving room for tall
    // towers.
    _cellSize = {_template->contentSize().width, _viewSize.height};
    _template->setContentSize(_cellSize);
    // Measured once from the template; updateItemFloorImg adds the roof's height to each tower's
    // size.
    if (engine::Node* roof = seek(_template, "rof")) _roofSize = roof->contentSize();
    return true;
}

// The list is borrowed, not owned: it must outlive its use here or be replaced by another call. It
// is stored before the table is made, since the table asks this object for its data.
void FriendsTopListView::setData(const Snapshots* list) {
    _data = list;
    if (!_table) {
        _table = BoxTableView::create(this, _viewSize);
        if (!_table) return;
        _table->setDirection(engine::TableView::Direction::Horizontal);
        _table->setDelegate(this);
        _table->setFillOrder(engine::TableView::FillOrder::TopDown);
        addChild(_table);
    }
    _table->reload();
}

int FriendsTopListView::numberOfCellsInTableView(engine::TableView*) {
    return _data ? static_cast<int>(_data->size()) : 0;
}

engine::Size FriendsTopListView::tableCellSizeForIndex(engine::TableView*, int) { return _cellSize; }

engine::TableCell* FriendsTopListView::tableCellAtIndex(engine::TableView* table, int index) {
    engine::TableCell* cell = table ? table->reusableCell() : nullptr;
    // A reused cell still shows its former friend, so its item is refilled for the new index
    // before it is returned.
    if (cell) {
        if (engine::Node* item = cell->childByTag(kItemTag)) updateTableItem(item, index);
        return cell;
    }
    cell = engine::TableCell::create();
    cell->setAnchor({0, 1});
    engine::ui::Widget* item = createItem();
    if (item) {
        cell->addChild(item);
        updateTableItem(item, index);
        // The tag is how a reused cell and tableCellTouched find the item again.
        item->setTag(kItemTag);
    }
    return cell;
}

engine::ui::Widget* FriendsTopListView::createItem() {
    engine::ui::Widget* item = ViewHelper::cloneWidget(_template);
    if (!item) return nullptr;
    item->setAnchor({0, 0});
    item->setPosition(0, 0);
    item->setVisible(true);
    if (engine::Node* holder = seek(item, "point_floor")) {
        // Whatever the layout put in the holder makes way for an empty sprite batch, which
        // updateItemFloorImg fills. The batch's tag is what later lookups rely on.
        holder->removeAllChildren();
        if (auto* batch = engine::SpriteBatch::create(kFloorImage, kBatchCapacity)) {
            holder->addChild(batch, 2, kBatchTag);
            batch->setAnchor({0.5F, 0});
        }
    }
    return item;
}

void FriendsTopListView::updateTableItem(engine::Node* item, int index) {
    // An index the list does not hold throws, which can happen if the list shrinks without the
    // table being reloaded.
    if (!_data || index < 0 || static_cast<std::size_t>(index) >= _data->size()) throw std::out_of_range("vector");
    const UserSnapshotInfo& snapshot = *(*_data)[static_cast<std::size_t>(index)];
    ViewHelper::setPlayerNameTxt(socialviews::seek<engine::ui::Text>(item, "lb_name"),
                                 snapshot.profile ? snapshot.profile->getName() : std::string());
    socialviews::setText(item, "lb_num", std::to_string(snapshot.score));
    updateItemFloorImg(item, snapshot.score);
    // "tower_123": the tower a tap visits, under the player's id, for the host and the tests to find.
    if (engine::Node* holder = seek(item, "point_floor"))
        if (engine::Node* batch = holder->childByTag(kBatchTag))
            batch->setName("tower_" + std::to_string(snapshot.uid));
    socialviews::putFigure(seek(item, "point_icoFriend"), snapshot.profile.get(), ResidentView::STATE_RANKING, 1.0F);
}

// The curve rises to its peak at 300 and falls back to zero at 600: a score of 100 gives 26, 300
// gives 46 and 600 gives 0. The cast drops the fraction.
int FriendsTopListView::extraFloors(int score) {
    const float s = static_cast<float>(score);
    // Past 600 floors the drawing shrinks to none; held within an int, whatever score a snapshot brings.
    return static_cast<int>(std::clamp((s / -600.0F + 1.0F) * s / 3.2F, -1000.0F, 1000.0F));
}

void FriendsTopListView::updateItemFloorImg(engine::Node* item, int score) {
    engine::Node* holder = seek(item, "point_floor");
    auto* batch = holder ? dynamic_cast<engine::SpriteBatch*>(holder->childByTag(kBatchTag)) : nullptr;
    if (!batch) return;
    // Three floors are added to the curve, so a score of 0 shows 3 and 100 shows 29. Far beyond
    // 600 the sum is negative: 700 gives -33.
    const int shown = extraFloors(score) + 3;
    const float floorHeight = 0.0407F * engine::Director::instance().windowSize().width;
    const float w = batch->texture() ? batch->texture()->size().width : 0.0F;
    // Sprites are kept for a taller tower later: a reused cell only hides what it does not need.
    for (int k = static_cast<int>(batch->childCount()); k < shown; ++k) {
        engine::Sprite* sprite = engine::Sprite::fromTexture(batch->texture());
        if (!sprite) break;
        sprite->setAnchor({0.5F, 0});
        batch->addChild(sprite, k, k);
        sprite->setPosition(w * 0.5F, floorHeight * static_cast<float>(k));
    }
    for (engine::Node* sprite : batch->children()) sprite->setVisible(sprite->tag() < shown);
    // A negative count is held at zero, so the roof then rests on the ground. With a window 1000
    // wide a floor is 40.7 high, and 29 floors make 1180.3.
    const float height = floorHeight * static_cast<float>(shown < 0 ? 0 : shown);
    // Hidden sprites do not count towards this size, and tableCellTouched uses it, roof included,
    // as the area that can be tapped.
    batch->setContentSize(w, height + _roofSize.height);
    if (engine::Node* roof = seek(item, "rof")) roof->setPosition(roof->position().x, height);
}

// A tap counts when it ends on the tower itself; the empty part of the tall cell above a low tower
// is ignored. The tower's origin is turned into world coordinates to compare it with the table's
// touch point.
void FriendsTopListView::tableCellTouched(engine::TableView* table, engine::TableCell* cell) {
    auto* boxTable = dynamic_cast<BoxTableView*>(table);
    engine::Node* item = cell ? cell->childByTag(kItemTag) : nullptr;
    engine::Node* holder = item ? seek(item, "point_floor") : nullptr;
    engine::Node* batch = holder ? holder->childByTag(kBatchTag) : nullptr;
    if (!boxTable || !batch || !batch->parent()) return;
    engine::Rect box = batch->boundingBox();
    box.origin = batch->parent()->toWorld(box.origin);
    if (box.contains(boxTable->getTouchEndPoint()) && _itemClick) _itemClick(cell->index());
}

void FriendsTopListView::scrollViewDidScroll(engine::TableView* table) {
    if (_scroll && table) _scroll(table->contentOffset());
}
