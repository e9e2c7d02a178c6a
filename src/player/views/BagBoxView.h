/*
 * Declares the bag box along with the grid sizes and tag base that its layout code relies on.
 */
#pragma once

#include "framework/BoxViewBase.h"

namespace engine::ui {
class ListView;
class Widget;
}  // namespace engine::ui

// The props in the player's bag as a grid of four cells a row.
class BagBoxView : public BoxViewBase {
public:
    static constexpr float kListWidth = 928;
    static constexpr float kListHeight = 950;
    static constexpr float kRowHeight = 320;
    static constexpr int kCellsPerRow = 4;
    // Base for the tags of both rows and cells; the two can share a range because a cell is looked
    // up only among its own row's children.
    static constexpr int kFirstTag = 1000;

    static BagBoxView* create() { return engine::create<BagBoxView>(); }
    const char* typeName() const override { return "BagBoxView"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;
    void updateListView();

    engine::ui::ListView* getListView() const { return _list; }

private:
    engine::Node* _root = nullptr;
    engine::ui::Widget* _item = nullptr;
    engine::Node* _page = nullptr;
    engine::ui::ListView* _list = nullptr;
    // The hidden template that updateListView clones; null until init has built it.
    engine::ui::Widget* _row = nullptr;
};
