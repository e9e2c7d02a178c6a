#pragma once

#include <memory>
#include <vector>

#include "engine/TableView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxViewBase.h"

class MinerInfo;
class MiningToolInfo;

// Box 1035: the miner slots with their countdowns, a free slot opens the friend list, and one
// more slot can be bought until the capacity maximum.
class ManageMinerBox : public BoxViewBase {
public:
    static ManageMinerBox* create() { return engine::create<ManageMinerBox>(); }
    const char* typeName() const override { return "ManageMinerBox"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void onTimer(void* data) override;
    void showBox() override;
    virtual void onBtnClick(engine::ui::Widget* sender, MinerInfo* miner);

    void updateListView();
    void selectedItemEvent(engine::ui::Widget* sender, int type);

    engine::ui::ListView* getList() const { return _list; }
    const std::vector<engine::ui::Text*>& getCountdowns() const { return _countdowns; }

private:
    const std::vector<std::unique_ptr<MinerInfo>>* _slots = nullptr;
    std::vector<engine::ui::Text*> _countdowns;
    engine::ui::Widget* _item = nullptr;
    engine::Node* _root = nullptr;
    engine::ui::Widget* _itemAdd = nullptr;
    engine::ui::ListView* _list = nullptr;
};

// Box 1036: the friends that can be caught, one row each.
class CatchFriendsBox : public BoxViewBase, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    static CatchFriendsBox* create() { return engine::create<CatchFriendsBox>(); }
    const char* typeName() const override { return "CatchFriendsBox"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;
    virtual void onBtnClick(engine::ui::Widget* sender, MinerInfo* candidate);
    void scrollViewDidScroll(engine::TableView*) override {}
    void scrollViewDidZoom(engine::TableView*) override {}
    void tableCellTouched(engine::TableView*, engine::TableCell*) override {}
    engine::Size tableCellSizeForIndex(engine::TableView* table, int index) override;
    engine::TableCell* tableCellAtIndex(engine::TableView* table, int index) override;
    int numberOfCellsInTableView(engine::TableView* table) override;

    engine::ui::Widget* initItem(int index);
    engine::TableView* getTable() const { return _table; }
    // Takes the current friends' uids and rebuilds the rows.
    void refreshCandidates();
    static constexpr int kRowTag = 999;

private:
    void takeCandidates();

    engine::Node* _root = nullptr;
    engine::ui::Widget* _item = nullptr;
    engine::Node* _listContainer = nullptr;
    engine::TableView* _table = nullptr;
    // A late reply may replace the friend records at any time: the rows hold uids only.
    std::vector<int> _candidateUids;
    engine::Size _cellSize;
};

// Box 1038: the mining tools with their levels and upgrade prices.
class MineralToolUpgradeBox : public BoxViewBase {
public:
    static MineralToolUpgradeBox* create() { return engine::create<MineralToolUpgradeBox>(); }
    const char* typeName() const override { return "MineralToolUpgradeBox"; }
    bool init() override;
    void closeBox() override { BoxViewBase::closeBox(); }
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;
    void onButtonClick(engine::ui::Widget* sender) override;

    void onToolUpgrade();
    void updateList();
    engine::ui::Widget* getItem(MiningToolInfo* tool);
    engine::ui::ListView* getList() const { return _list; }

private:
    engine::ui::Widget* _item = nullptr;
    engine::ui::ListView* _list = nullptr;
};

// Box 1039: what a manual mining won: the gold and a grid of the boxes' rewards.
class MiningManualRewardBox : public BoxViewBase {
public:
    static MiningManualRewardBox* create() { return engine::create<MiningManualRewardBox>(); }
    const char* typeName() const override { return "MiningManualRewardBox"; }
    bool init() override;
    void closeBox() override { BoxViewBase::closeBox(); }
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;
    void onBtnClick(engine::ui::Widget* sender);
};

// Box 1040: the hint before manual mining starts; only its dig button closes it.
class MiningManualTipBox : public BoxViewBase {
public:
    static MiningManualTipBox* create() { return engine::create<MiningManualTipBox>(); }
    const char* typeName() const override { return "MiningManualTipBox"; }
    bool init() override;
    void closeBox() override { BoxViewBase::closeBox(); }
    void showBox() override { BoxViewBase::showBox(); }
    void onBtnClick(engine::ui::Widget* sender);
};
