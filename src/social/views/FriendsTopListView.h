#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Node.h"
#include "engine/TableView.h"
#include "engine/ui/Widget.h"

class BoxTableView;
class UserSnapshotInfo;

// The street of the friends box: one tower a friend, side by side in a horizontal table, each as
// high as the friend's floor count makes it, with the name, the count and the avatar.
class FriendsTopListView : public engine::Node, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    using Snapshots = std::vector<std::unique_ptr<UserSnapshotInfo>>;
    using ItemClick = std::function<void(int index)>;
    using Scroll = std::function<void(engine::Vec2 offset)>;

    static constexpr int kItemTag = 1;
    static constexpr int kBatchTag = 2;
    static constexpr int kBatchCapacity = 20;
    static constexpr const char* kFloorImage = "other/friend_floor_img.png";

    static FriendsTopListView* create(engine::Size size, engine::ui::Widget* cellTemplate);
    FriendsTopListView(engine::Size size, engine::ui::Widget* cellTemplate)
        : _viewSize(size), _template(cellTemplate) {}
    const char* typeName() const override { return "FriendsTopListView"; }

    bool init() override;
    void scrollViewDidScroll(engine::TableView* table) override;
    void scrollViewDidZoom(engine::TableView*) override {}
    void tableCellTouched(engine::TableView* table, engine::TableCell* cell) override;
    engine::Size tableCellSizeForIndex(engine::TableView* table, int index) override;
    engine::TableCell* tableCellAtIndex(engine::TableView* table, int index) override;
    int numberOfCellsInTableView(engine::TableView* table) override;

    void setData(const Snapshots* list);
    engine::ui::Widget* createItem();
    void updateTableItem(engine::Node* item, int index);
    void updateItemFloorImg(engine::Node* item, int score);

    // The floors a tower of that score shows above its three (negative: fewer than three).
    static int extraFloors(int score);

    void setItemClickCallback(const ItemClick& callback) { _itemClick = callback; }
    void setScrollCallback(const Scroll& callback) { _scroll = callback; }
    BoxTableView* getTable() const { return _table; }
    engine::Size getCellSize() const { return _cellSize; }
    engine::Size getRoofSize() const { return _roofSize; }

private:
    engine::Size _viewSize;
    BoxTableView* _table = nullptr;
    ItemClick _itemClick;
    Scroll _scroll;
    engine::ui::Widget* _template = nullptr;
    const Snapshots* _data = nullptr;
    engine::Size _roofSize;
    engine::Size _cellSize;
};
