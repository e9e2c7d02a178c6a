#pragma once

#include <memory>
#include <vector>

#include "engine/TableView.h"
#include "framework/BoxViewBase.h"
#include "social/SocialStatus.h"

class UserSnapshotInfo;

// The random players offered for a walk, one row each; a tapped row visits that player. It shows
// the last random list at once and fills itself again when a new one arrives.
class PlayerListBox : public BoxViewBase, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    using Snapshots = std::vector<std::unique_ptr<UserSnapshotInfo>>;

    static constexpr int kRowTag = 100;
    static constexpr float kRowGap = 0.0092F;

    static PlayerListBox* create() { return engine::create<PlayerListBox>(); }
    const char* typeName() const override { return "PlayerListBox"; }

    bool init() override;
    void closeBox() override { BoxViewBase::closeBox(); }
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;

    void scrollViewDidScroll(engine::TableView*) override {}
    void scrollViewDidZoom(engine::TableView*) override {}
    void tableCellTouched(engine::TableView* table, engine::TableCell* cell) override;
    engine::Size tableCellSizeForIndex(engine::TableView* table, int index) override;
    engine::TableCell* tableCellAtIndex(engine::TableView* table, int index) override;
    int numberOfCellsInTableView(engine::TableView* table) override;

    void onUpdate();
    engine::ui::Widget* createItem(int index);
    void updateTableItem(engine::Node* row, int index);

    BoxTableView* getTable() const { return _table; }

private:
    BoxTableView* _table = nullptr;
    const Snapshots* _list = nullptr;
    engine::ui::Widget* _template = nullptr;
};
