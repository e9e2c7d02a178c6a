#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/TableView.h"
#include "framework/BoxViewBase.h"
#include "tower/BuildableFloorInfo.h"
#include "tower/BuildingInfo.h"

// The box that asks what a rough floor becomes: a shop, a house or a speciality floor (1003).
class DecoratingTypeBoxView : public BoxViewBase {
public:
    static DecoratingTypeBoxView* create() { return engine::create<DecoratingTypeBoxView>(); }
    const char* typeName() const override { return "DecoratingTypeBoxView"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    virtual void onBtnClick(engine::ui::Widget* sender);
};

// The list of one decoration kind's designs, feeding a table view.
class DecoratingBoxListView : public engine::Node,
                              public engine::TableViewDataSource,
                              public engine::TableViewDelegate {
public:
    enum enum_ListItemType {
        LIST_ALL = 1,
        LIST_FOODS = 2,
        LIST_CLOTHES = 3,
        LIST_RECREATION = 4,
        LIST_MERCHANDISE = 5
    };
    using ClickCallback = std::function<void(BuildableFloorInfo*)>;

    static DecoratingBoxListView* create(engine::Size size, engine::ui::Widget* itemTemplate);
    const char* typeName() const override { return "DecoratingBoxListView"; }
    ~DecoratingBoxListView() override;

    void setType(DecorateFloorType type, enum_ListItemType item);
    void setClickCB(ClickCallback callback) { _clickCB = std::move(callback); }

    int numberOfCellsInTableView(engine::TableView* table) override;
    engine::Size tableCellSizeForIndex(engine::TableView* table, int index) override;
    engine::TableCell* tableCellAtIndex(engine::TableView* table, int index) override;
    void tableCellTouched(engine::TableView* table, engine::TableCell* cell) override;

    // The shown designs' current records, in the list's order.
    std::vector<BuildableFloorInfo*> getList() const;
    engine::TableView* getTableView() const { return _tableView; }
    DecorateFloorType getFloorType() const { return _floorType; }
    enum_ListItemType getListItemType() const { return _listItemType; }

    // Fills one cell's copy of the template with design i.
    void updateTableItem(engine::ui::Widget* item, int index);

private:
    engine::Size _size;
    engine::ui::Widget* _itemTemplate = nullptr;  // retained
    engine::TableView* _tableView = nullptr;
    DecorateFloorType _floorType = DecorateFloorType_Shop;
    enum_ListItemType _listItemType = LIST_ALL;
    // The current record of row i's design, null once it has gone.
    BuildableFloorInfo* designAt(int index) const;

    // The designs' configuration ids: the mall deletes its design records when it rebuilds
    // its offers and the tower when a design is built, both while the list may be open.
    std::vector<int> _designIds;
    ClickCallback _clickCB;
};

// The designs of the chosen kind with their prices, figures and locks (1004).
class DecoratingBoxView : public BoxViewBase {
public:
    static DecoratingBoxView* create() { return engine::create<DecoratingBoxView>(); }
    const char* typeName() const override { return "DecoratingBoxView"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;

    using BoxViewBase::showBox;
    virtual void showBox(DecorateFloorType type);
    virtual void showShopListContainer();
    virtual void showHouseListContainer();
    virtual void showSpcialtyListContainer();

    // The industry filter tabs, by check-box name, in the order they are set up.
    static const std::vector<std::pair<std::string, DecoratingBoxListView::enum_ListItemType>>& tabs();

    void onListItemClick(BuildableFloorInfo* design);
    DecoratingBoxListView* getListView() const { return _listView; }
    engine::ui::CheckBox* getSelectedTab() const { return _selectedTab; }

private:
    // The tabbed lists: shop designs (type 1) and speciality designs (type 2).
    void showTabbedContainer(engine::Node* container, DecorateFloorType type);
    void onTabEvent(engine::ui::CheckBox* tab, int event, engine::Node* container, DecorateFloorType type);
    void onTabClick(engine::ui::CheckBox* tab, engine::Node* container, DecorateFloorType type);
    DecoratingBoxListView* createListView(engine::Node* container, engine::ui::Widget* itemTemplate);

    engine::Node* _chooseStore = nullptr;
    engine::Node* _chooseHouse = nullptr;
    engine::Node* _chooseShopSigns = nullptr;
    engine::ui::Widget* _itemOfStore = nullptr;
    engine::ui::Widget* _itemOfHouse = nullptr;
    engine::ui::CheckBox* _selectedTab = nullptr;
    DecoratingBoxListView* _listView = nullptr;
};
