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
    // The hired resident of that configuration id.
    virtual void showBox(int residentId);

    int numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableCell* cell) override;

    // The tower's shops ordered for the resident (before the tab's filter).
    static std::vector<ShopInfo*> sortShopList(const std::vector<ShopInfo*>& shops, const ResidentInfo* resident);

    static const std::vector<std::string>& TABS();
    // The free row (null) first, then the shops that pass the tab (null for one gone since).
    std::vector<ShopInfo*> getShown() const;

protected:
    void fillRow(engine::ui::Widget* row, int index) override;
    void onTabSelected(engine::ui::CheckBox* tab) override;

private:
    void fillPost(engine::Node* holder, ResidentInfo* worker, int post);
    // The resident, or null with the box closed once it is no longer hired.
    ResidentInfo* resident();

    int _residentId = 0;
    // The rows' shops by floor uid; 0 for the free row.
    std::vector<int> _shown;
};
