#pragma once

#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/Node.h"

namespace engine {

class TableView;

class TableCell : public Node {
public:
    static TableCell* create() { return engine::create<TableCell>(); }
    const char* typeName() const override { return "TableCell"; }
    int index() const { return index_; }
    void setIndex(int i) { index_ = i; }

private:
    int index_ = -1;
};

// The game's names. Not retained by the table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfCellsInTableView(TableView* table) = 0;
    virtual Size tableCellSizeForIndex(TableView* table, int index) = 0;
    virtual TableCell* tableCellAtIndex(TableView* table, int index) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual void tableCellTouched(TableView* table, TableCell* cell) {}
    virtual void scrollViewDidScroll(TableView* table) {}
    virtual void scrollViewDidZoom(TableView* table) {}
};

// Cells along one axis in a container; only cells meeting the view exist, the others are queued
// for reuse.
class TableView : public Node, public TouchTarget {
public:
    enum class Direction { Vertical, Horizontal };
    enum class FillOrder { TopDown, BottomUp };

    static TableView* create(TableViewDataSource* source, Size viewSize, Node* container = nullptr);
    TableView();
    ~TableView() override;
    const char* typeName() const override { return "TableView"; }

    // Sets the view size and the container (a new node when null).
    bool initWith(Size viewSize, Node* container);
    void setDataSource(TableViewDataSource* s) { source_ = s; }
    TableViewDataSource* dataSource() const { return source_; }
    void setDelegate(TableViewDelegate* d) { delegate_ = d; }
    TableViewDelegate* delegate() const { return delegate_; }
    void setDirection(Direction d);
    Direction direction() const { return direction_; }
    void setFillOrder(FillOrder o);
    FillOrder fillOrder() const { return fill_; }
    void setBounceable(bool on) { bounce_ = on; }
    bool isBounceable() const { return bounce_; }
    Size viewSize() const { return contentSize(); }

    // Queues every shown cell, then asks for each visible index in order; keeps the offset,
    // clamped to the new range.
    void reload();
    // A queued cell or null.
    TableCell* reusableCell();
    TableCell* cellAt(int index) const;
    std::vector<TableCell*> shownCells() const;
    Node* container() const { return container_; }
    Vec2 contentOffset() const;
    void setContentOffset(Vec2 offset);
    // The offset range along the axis.
    float minOffset() const;
    float maxOffset() const;
    Size contentSizeOfCells() const;

    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    bool offeredOnHitOnly() const override { return false; }

private:
    void relayoutOffsets();
    void refreshCells();
    Vec2 cellPosition(int index) const;
    float startOffset() const;
    void applyOffset(Vec2 offset, bool clamp);
    int cellIndexAt(Vec2 containerPoint) const;

    TableViewDataSource* source_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    Node* container_ = nullptr;
    Direction direction_ = Direction::Vertical;
    FillOrder fill_ = FillOrder::BottomUp;
    bool bounce_ = true;
    bool laidOut_ = false;
    std::vector<float> offsets_;  // running sums, size n + 1
    std::vector<Size> sizes_;
    std::vector<TableCell*> shown_;  // retained, by index order
    std::vector<TableCell*> queue_;  // retained
    bool touching_ = false;
    int touchedIndex_ = -1;
};

}  // namespace engine
