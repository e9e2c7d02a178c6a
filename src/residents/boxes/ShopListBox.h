#pragma once

#include <string>
#include <vector>

#include "residents/boxes/ResidentTableBox.h"

class ResidentInfo;
class ShopInfo;

// The shop-choice box (1010): a "free" row and the tower's shops ordered for one resident; the
// post holder the finger is lifted over puts the resident there.
class ShopListBox : public ResidentTableBox {
public:
    static ShopListBox* create() { return engine::create<ShopListBox>(); }
    const char* typeName() const override { return "ShopListBox"; }
    bool init() override;

    using BoxViewBase::showBox;
    virtual void showBox(ResidentInfo* resident);

    int numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableCell* cell) override;

    // The tower's shops ordered for the resident (before the tab's filter).
    static std::vector<ShopInfo*> sortShopList(const std::vector<ShopInfo*>& shops, const ResidentInfo* resident);

    static const std::vector<std::string> TABS;
    // The free row (null) first, then the shops that pass the tab.
    const std::vector<ShopInfo*>& getShown() const { return _shown; }

protected:
    void fillRow(engine::ui::Widget* row, int index) override;
    void onTabSelected(engine::ui::CheckBox* tab) override;

private:
    void fillPost(engine::Node* holder, ResidentInfo* worker, int post);

    ResidentInfo* _resident = nullptr;
    std::vector<ShopInfo*> _shown;
};
