#pragma once

#include <string>
#include <vector>

#include "engine/TableView.h"
#include "framework/BoxViewBase.h"

// What the three list boxes of residents and shops share: a row template cloned into table
// cells, five industry tabs of which one is always selected, and a vertical table filled from
// the top inside "container_list".
class ResidentTableBox : public BoxViewBase, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    static constexpr int kRowTag = 100;
    const char* typeName() const override { return "ResidentTableBox"; }
    void onCloseClick(engine::ui::Widget* sender) override;

    engine::Size tableCellSizeForIndex(engine::TableView* table, int index) override;
    engine::TableCell* tableCellAtIndex(engine::TableView* table, int index) override;

    engine::TableView* getTable() const { return _table; }
    engine::ui::CheckBox* getTab() const { return _tab; }
    engine::Node* getRoot() const { return _root; }

protected:
    // Loads the layout with its close button, hides the template, wires the tabs and makes the
    // table (a BoxTableView when asked). False when the layout lacks what the box needs.
    bool initTableBox(const char* layout, const std::vector<std::string>& tabs, bool boxTable);
    virtual void fillRow(engine::ui::Widget* row, int index) = 0;
    // A tab became the selected one.
    virtual void onTabSelected(engine::ui::CheckBox* tab) = 0;
    void onTabEvent(engine::ui::Widget* sender, int event);
    // Unselects the previous tab and selects this one.
    void selectTab(engine::ui::CheckBox* tab);
    engine::ui::CheckBox* findTab(const char* name) const;

    engine::Node* _root = nullptr;
    engine::ui::Widget* _item = nullptr;
    engine::TableView* _table = nullptr;
    engine::ui::CheckBox* _tab = nullptr;
};
